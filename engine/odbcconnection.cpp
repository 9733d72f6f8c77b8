// ODBC data sources through the unixODBC C API (narrow calls, UTF-8 texts).
#include "datasource.h"

#include <QDate>
#include <QDateTime>

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orv::engine {
namespace {

// Collects the message texts of at most the first five diagnostic records, trimmed. The SQLSTATE
// and native code are read but dropped. Reading stops at the first call that does not succeed,
// SQL_NO_DATA included, so an empty list means the handle held no records. A message longer than
// the 1024-byte buffer comes back cut.
QStringList diagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList parts;
    for (SQLSMALLINT i = 1; i <= 5; ++i) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, text,
                                           SQLSMALLINT(sizeof text), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        parts << QString::fromUtf8(reinterpret_cast<const char *>(text)).trimmed();
    }
    return parts;
}

// For example, two records "A" and "B" give "A; B"; no records give the fallback text.
QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    const QStringList parts = diagnosticRecords(handleType, handle);
    return parts.isEmpty() ? QStringLiteral("ODBC error") : parts.join(u"; ");
}

// Owns a statement handle that has a result set and frees it when destroyed. The constructor
// describes the columns once. Each next() fetches a row and copies every column into its own
// string, so the accessors only read those copies.
class OdbcCursor final : public RowCursor
{
public:
    explicit OdbcCursor(SQLHSTMT stmt, std::vector<std::string> bound)
        : m_stmt(stmt), m_bound(std::move(bound))
    {
        // If the count cannot be read it stays 0, and the cursor has no columns.
        SQLSMALLINT count = 0;
        SQLNumResultCols(m_stmt, &count);
        m_columns.resize(size_t(count));
        for (SQLSMALLINT c = 0; c < count; ++c) {
            SQLCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(m_stmt, SQLUSMALLINT(c + 1), name, SQLSMALLINT(sizeof name),
                           &nameLength, &dataType, &size, &digits, &nullable);
            Column &col = m_columns[size_t(c)];
            col.name = QString::fromUtf8(reinterpret_cast<const char *>(name));
            // Both fields start at their defaults (Text, Unknown), and each case sets only what
            // differs. For example, SQL_BIT becomes Integer declared Logical, and SQL_BINARY
            // becomes Blob with no declared type.
            switch (dataType) {
            case SQL_BIT:
                col.kind = ValueType::Integer;
                col.declared = DeclaredType::Logical;
                break;
            case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT:
                col.kind = ValueType::Integer;
                col.declared = DeclaredType::Integer;
                break;
            case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_DECIMAL: case SQL_NUMERIC:
                col.kind = ValueType::Real;
                col.declared = DeclaredType::Real;
                break;
            // Dates, timestamps and character types keep the Text kind: they are fetched as
            // SQL_C_CHAR text, and only the declared type marks them.
            case SQL_DATE: case SQL_TYPE_DATE:
                col.declared = DeclaredType::Date;
                break;
            case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP:
                col.declared = DeclaredType::DateTime;
                break;
            case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
            case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
                col.declared = DeclaredType::Text;
                break;
            case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
                col.kind = ValueType::Blob;
                break;
            // Any other SQL type (a time or a GUID, for example) is read as text, with its
            // declared type left Unknown.
            default:
                col.kind = ValueType::Text;
            }
        }
    }
    // The bound parameter texts in m_bound are destroyed only after this body, so they outlive the
    // statement that points into them.
    ~OdbcCursor() override { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    Q_DISABLE_COPY_MOVE(OdbcCursor)

    bool next() override
    {
        // Once the rows are exhausted or a fetch has failed, no further driver call is made.
        if (m_done)
            return false;
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA) {
            m_done = true;
            return false;
        }
        if (!SQL_SUCCEEDED(rc))
            return fail();
        // Columns are read in ascending order, the only order that SQLGetData accepts on drivers
        // without SQL_GD_ANY_ORDER.
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (!fetchColumn(c))
                return fail();
        }
        return true;
    }
    QString error() const override { return m_error; }
    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns[size_t(column)].name; }
    DeclaredType declaredType(int column) const override
    {
        return m_columns[size_t(column)].declared;
    }
    // Null is reported per row, from the last fetch; otherwise the kind fixed in the constructor.
    ValueType type(int column) override
    {
        const Column &col = m_columns[size_t(column)];
        return col.null ? ValueType::Null : col.kind;
    }
    // The view points into the column's string, which the next call to next() clears and refills,
    // so it must not be kept past that call.
    std::string_view text(int column) override { return m_columns[size_t(column)].value; }
    double number(int column) override
    {
        // strtod parses the leading number in the text and gives 0 when there is none. It follows
        // the process's LC_NUMERIC setting for the decimal point.
        return std::strtod(m_columns[size_t(column)].value.c_str(), nullptr);
    }

private:
    struct Column
    {
        QString name;
        ValueType kind = ValueType::Text;
        DeclaredType declared = DeclaredType::Unknown;
        std::string value;
        bool null = false;
    };

    // Returns false so that callers can end with "return fail()". The cursor stays ended after
    // this.
    bool fail()
    {
        m_error = diagnostics(SQL_HANDLE_STMT, m_stmt);
        m_done = true;
        return false;
    }

    // Reads a value of any length in pieces.
    bool fetchColumn(size_t c)
    {
        Column &col = m_columns[c];
        col.value.clear();
        col.null = false;
        char chunk[4096];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, SQLUSMALLINT(c + 1),
                                            col.kind == ValueType::Blob ? SQL_C_BINARY : SQL_C_CHAR,
                                            chunk, sizeof chunk, &indicator);
            // SQL_NO_DATA follows once the whole value has been read. What was appended so far
            // stands.
            if (rc == SQL_NO_DATA)
                return true;
            if (!SQL_SUCCEEDED(rc))
                return false;
            // A null value leaves the string empty and only sets the flag.
            if (indicator == SQL_NULL_DATA) {
                col.null = true;
                return true;
            }
            const size_t room = col.kind == ValueType::Blob ? sizeof chunk : sizeof chunk - 1;
            // When the total is unknown or larger than the buffer, the buffer is full.
            const size_t got = (indicator == SQL_NO_TOTAL || size_t(indicator) > room)
                ? room
                : size_t(indicator);
            col.value.append(chunk, got);
            if (rc == SQL_SUCCESS)
                return true;
        }
    }

    SQLHSTMT m_stmt;
    std::vector<std::string> m_bound; // bound parameter texts live as long as the statement
    std::vector<Column> m_columns;
    QString m_error;
    bool m_done = false;
};

// Owns the environment and connection handles, which it disconnects and frees in the destructor.
// Each method allocates its own statement handle.
class OdbcConnection final : public Connection
{
public:
    OdbcConnection(SQLHENV env, SQLHDBC dbc) : m_env(env), m_dbc(dbc) {}
    ~OdbcConnection() override
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    Q_DISABLE_COPY_MOVE(OdbcConnection)

    std::unique_ptr<RowCursor> execute(const QString &sql, const QVariantList &binds,
                                       QString *error) override
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
            *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
            return nullptr;
        }
        // Every value goes as text; the data source converts it for the comparison.
        std::vector<std::string> texts;
        texts.reserve(size_t(binds.size()));
        std::vector<SQLLEN> lengths(size_t(binds.size()));
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds.at(i);
            QString text;
            // QVariant turns a bool into "true" or "false", so it is sent as "1" or "0". Dates go
            // as yyyy-MM-dd.
            if (v.typeId() == QMetaType::QDate)
                text = v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::Bool)
                text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            else
                text = v.toString();
            texts.push_back(text.toStdString());
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds.at(i);
            std::string &text = texts[size_t(i)];
            // A null QVariant is sent as SQL NULL whatever its text.
            lengths[size_t(i)] = v.isNull() ? SQL_NULL_DATA : SQLLEN(text.size());
            // The C type is SQL_C_CHAR in every case. Only the declared SQL type differs: BIGINT
            // for integers and bools, DOUBLE for floating types, VARCHAR for everything else.
            SQLSMALLINT sqlType = SQL_VARCHAR;
            switch (v.typeId()) {
            case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
            case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::Bool:
                sqlType = SQL_BIGINT;
                break;
            case QMetaType::Double: case QMetaType::Float:
                sqlType = SQL_DOUBLE;
                break;
            default:
                break;
            }
            // The column size is the text's byte length, but at least 1 for an empty or null
            // value.
            const SQLRETURN rc = SQLBindParameter(
                stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, sqlType,
                SQLULEN(std::max<size_t>(text.size(), 1)), 0, text.data(),
                SQLLEN(text.size()), &lengths[size_t(i)]);
            if (!SQL_SUCCEEDED(rc)) {
                *error = diagnostics(SQL_HANDLE_STMT, stmt);
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                return nullptr;
            }
        }
        // The length is passed explicitly, so the text needs no terminating null.
        const QByteArray text = sql.toUtf8();
        const SQLRETURN rc = SQLExecDirect(
            stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())),
            SQLINTEGER(text.size()));
        // SQL_NO_DATA is accepted: a statement that touches no rows returns it, and a cursor is
        // still returned for it.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            *error = diagnostics(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return nullptr;
        }
        // Parameters are consumed by SQLExecDirect; the lengths array is no longer read.
        return std::make_unique<OdbcCursor>(stmt, std::move(texts));
    }

    // Lists every table and view visible through the data source, with no catalog, schema or name
    // filter.
    std::optional<QStringList> tables(QString *error) override
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
            *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
            return std::nullopt;
        }
        SQLCHAR types[] = "TABLE,VIEW";
        if (!SQL_SUCCEEDED(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS))) {
            *error = diagnostics(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return std::nullopt;
        }
        // The cursor takes the statement handle and frees it when this method returns.
        OdbcCursor cursor(stmt, {});
        QStringList names;
        while (cursor.next()) {
            // Column 2 is the third column of the SQLTables result, TABLE_NAME.
            const auto t = cursor.text(2);
            names << QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
        return names;
    }

    // SQLPrepare only: the statement never runs, so its values need not be bound. A
    // driver that defers its checks to the execution finds less here than a run would.
    std::optional<int> prepare(const QString &sql, const QVariantList &, QString *error) override
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
            *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
            return std::nullopt;
        }
        const QByteArray text = sql.toUtf8();
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(
                SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())),
                           SQLINTEGER(text.size()))) ||
            !SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns))) {
            *error = diagnostics(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return std::nullopt;
        }
        // The count of result columns is all that is kept. A statement without a result set gives
        // 0.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return int(columns);
    }

private:
    SQLHENV m_env;
    SQLHDBC m_dbc;
};

} // namespace

// The environment must be set to ODBC 3 before a connection handle can be allocated from it. Every
// failure frees the handles allocated so far, in reverse order.
std::unique_ptr<Connection> openOdbc(const QString &dsn, const QString &userName,
                                     const QString &password, QString *error)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        *error = QStringLiteral("The ODBC driver manager cannot start");
        return nullptr;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        *error = diagnostics(SQL_HANDLE_ENV, env);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // DSN, user name and password go as separate arguments: no connection string is
    // built, so no text can add attributes of its own (a braced DSN is not understood by
    // every driver, and a driver may parse the string again after the driver manager).
    QByteArray dsnBytes = dsn.toUtf8();
    QByteArray userBytes = userName.toUtf8();
    QByteArray passwordBytes = password.toUtf8();
    const SQLRETURN rc = SQLConnect(dbc, reinterpret_cast<SQLCHAR *>(dsnBytes.data()),
                                    SQLSMALLINT(dsnBytes.size()),
                                    reinterpret_cast<SQLCHAR *>(userBytes.data()),
                                    SQLSMALLINT(userBytes.size()),
                                    reinterpret_cast<SQLCHAR *>(passwordBytes.data()),
                                    SQLSMALLINT(passwordBytes.size()));
    // Clears this UTF-8 copy of the password once the driver has used it. The QString it came from
    // is not touched.
    passwordBytes.fill('\0');
    if (!SQL_SUCCEEDED(rc)) {
        *error = odbcLoginError(dsn, diagnosticRecords(SQL_HANDLE_DBC, dbc), password);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // The read-only mode is requested after connecting, and its result is not checked. ODBC
    // defines it as an indication to the driver.
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                      0);
    return std::make_unique<OdbcConnection>(env, dbc);
}

} // namespace orv::engine
