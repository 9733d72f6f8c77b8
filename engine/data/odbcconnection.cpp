// ODBC data sources through the unixODBC C API (narrow calls, UTF-8 texts).
#include "odbcapi.h"
#include "odbccursor.h"

#include <QDate>
#include <algorithm>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

namespace orv::engine {
namespace {

using odbc::diagnosticRecords;
using odbc::diagnostics;

// Owns one environment and one connection handle for its whole life. Each execute, tables or
// prepare call allocates its own statement handle, and frees it on every failure path; a handle
// that succeeds in execute or tables goes to the cursor.
class OdbcConnection final : public Connection
{
public:
    ClientKind client() const override { return ClientKind::Odbc; }
    // Picks the dialect in up to three steps: by the DBMS name the driver reports, then by the
    // driver's identifier quote if the name matched none of the known dialects, then a letter-case
    // variant for PostgreSQL. If SQLGetInfo fails, the generic ODBC dialect set at m_dialect's
    // declaration stays.
    OdbcConnection(SQLHENV env, SQLHDBC dbc) : m_env(env), m_dbc(dbc)
    {
        SQLCHAR name[256] = {};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(odbc::api().SQLGetInfo(m_dbc, SQL_DBMS_NAME, name,
                                                 SQLSMALLINT(sizeof name), &length)))
            m_dialect =
                &data::dialectForSource(QString::fromUtf8(reinterpret_cast<const char *>(name)));
        // Reached only when dialectForSource returned the generic dialect, or the name could not
        // be read.
        if (m_dialect == &data::odbcDialect()) {
            SQLCHAR quote[8] = {};
            if (SQL_SUCCEEDED(odbc::api().SQLGetInfo(m_dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote,
                                                     SQLSMALLINT(sizeof quote), &length))) {
                // m_dialect points into the object m_ownDialect owns, so the two members must be
                // replaced together.
                m_ownDialect = data::odbcDialectQuoting(
                    QString::fromUtf8(reinterpret_cast<const char *>(quote)));
                m_dialect = m_ownDialect.get();
            }
        }
        if (m_dialect == &data::postgresDialect()) {
            // A database without one keeps its own letter case.
            if ((m_ownDialect = postgresCasingDialect(*this)))
                m_dialect = m_ownDialect.get();
        }
    }
    const data::SqlDialect &dialect() const override { return *m_dialect; }
    // The reverse of openOdbc's order: disconnect first, then free the connection, then free the
    // environment that owns it.
    ~OdbcConnection() override
    {
        odbc::api().SQLDisconnect(m_dbc);
        odbc::api().SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        odbc::api().SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    Q_DISABLE_COPY_MOVE(OdbcConnection)

    std::unique_ptr<RowCursor> execute(const QString &sql, const QVariantList &binds,
                                       QString *error) override
    {
        // SQL_NULL_HSTMT until SQLAllocHandle succeeds, so a failed allocation leaves nothing to
        // free.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(odbc::api().SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
            *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
            return nullptr;
        }
        // Every value goes as text; the data source converts it for the comparison.
        std::vector<std::string> texts;
        // All texts are built before any is bound, so no later push_back can move a string whose
        // buffer the driver already holds.
        texts.reserve(size_t(binds.size()));
        std::vector<SQLLEN> lengths(size_t(binds.size()));
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds.at(i);
            QString text;
            // Dates go as yyyy-MM-dd and booleans as 1 or 0; everything else, a null included,
            // uses QVariant's own text.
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
            // A null value gets SQL_NULL_DATA, so its empty text is never read.
            lengths[size_t(i)] = v.isNull() ? SQL_NULL_DATA : SQLLEN(text.size());
            // The C side is always SQL_C_CHAR; only the declared SQL type changes. Integers and
            // booleans are declared SQL_BIGINT, reals SQL_DOUBLE, and every other type
            // SQL_VARCHAR.
            SQLSMALLINT sqlType = SQL_VARCHAR;
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Bool:
                sqlType = SQL_BIGINT;
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                sqlType = SQL_DOUBLE;
                break;
            default:
                break;
            }
            // ODBC numbers parameters from 1. The column size is at least 1, so an empty or null
            // value still declares a size of 1.
            const SQLRETURN rc =
                odbc::api().SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                             sqlType, SQLULEN(std::max<size_t>(text.size(), 1)), 0,
                                             text.data(), SQLLEN(text.size()), &lengths[size_t(i)]);
            if (!SQL_SUCCEEDED(rc)) {
                *error = diagnostics(SQL_HANDLE_STMT, stmt);
                odbc::api().SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                return nullptr;
            }
        }
        // The byte length is passed explicitly, so the text needs no terminator.
        const QByteArray text = sql.toUtf8();
        const SQLRETURN rc = odbc::api().SQLExecDirect(
            stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())),
            SQLINTEGER(text.size()));
        // SQL_NO_DATA is not an error here: a statement that touches no rows still gets a cursor.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            *error = diagnostics(SQL_HANDLE_STMT, stmt);
            odbc::api().SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return nullptr;
        }
        // Parameters are consumed by SQLExecDirect; the lengths array is no longer read.
        return odbc::makeCursor(stmt, std::move(texts), m_fetchPolicy);
    }

    std::optional<QStringList> tables(QString *error) override
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(odbc::api().SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
            *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
            return std::nullopt;
        }
        SQLCHAR types[] = "TABLE,VIEW";
        // The current database's tables only: some drivers list every database's otherwise.
        SQLCHAR catalog[256] = {};
        SQLINTEGER catalogLength = 0;
        // One byte less than the buffer is offered, so the zeroed last byte always ends the name.
        // An empty name counts as having no catalog.
        const bool haveCatalog = SQL_SUCCEEDED(odbc::api().SQLGetConnectAttr(
                                     m_dbc, SQL_ATTR_CURRENT_CATALOG, catalog,
                                     SQLINTEGER(sizeof catalog - 1), &catalogLength)) &&
                                 catalog[0];
        // A null catalog with length 0 leaves the catalog unfiltered.
        if (!SQL_SUCCEEDED(odbc::api().SQLTables(stmt, haveCatalog ? catalog : nullptr,
                                                 haveCatalog ? SQL_NTS : 0, nullptr, 0, nullptr, 0,
                                                 types, SQL_NTS))) {
            *error = diagnostics(SQL_HANDLE_STMT, stmt);
            odbc::api().SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return std::nullopt;
        }
        // No parameters were bound, so the cursor keeps no texts.
        const std::unique_ptr<ColumnCursor> cursor = odbc::makeCursor(stmt, {});
        QStringList names;
        while (cursor->next()) {
            const auto t = cursor->text(2);
            names << QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
        names.removeDuplicates(); // the same name in two schemas
        return names;
    }

    // SQLPrepare only: the statement never runs, so its values need not be bound. A
    // driver that defers its checks to the execution finds less here than a run would.
    std::optional<int> prepare(const QString &sql, const QVariantList &, QString *error) override
    {
        // Returns the statement's result column count: 0 for a statement that yields no rows.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(odbc::api().SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
            *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
            return std::nullopt;
        }
        const QByteArray text = sql.toUtf8();
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(odbc::api().SQLPrepare(
                stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())),
                SQLINTEGER(text.size()))) ||
            !SQL_SUCCEEDED(odbc::api().SQLNumResultCols(stmt, &columns))) {
            *error = diagnostics(SQL_HANDLE_STMT, stmt);
            odbc::api().SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return std::nullopt;
        }
        // The statement is only prepared, never executed, so it is freed on success as well.
        odbc::api().SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return int(columns);
    }

private:
    SQLHENV m_env;
    SQLHDBC m_dbc;
    // Declared after m_dbc and initialised from it, so this member must stay below m_dbc. Members
    // are initialised in declaration order, and moving it above would pass an unset handle.
    const odbc::FetchPolicy m_fetchPolicy = odbc::fetchPolicy(m_dbc);
    const data::SqlDialect *m_dialect = &data::odbcDialect();
    std::unique_ptr<data::SqlDialect> m_ownDialect; // the generic one, with this source's quote
};

} // namespace

// Loads the driver manager on first use, then allocates an environment and a connection, logs in,
// and hands both handles to OdbcConnection. Each failure frees what was allocated so far and sets
// *error.
std::unique_ptr<Connection> openOdbc(const QString &dsn, const QString &userName,
                                     const QString &password, QString *error)
{
    if (!odbc::load(error))
        return nullptr;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(odbc::api().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        *error = QStringLiteral("The ODBC driver manager cannot start");
        return nullptr;
    }
    // The ODBC 3 behaviour must be declared on the environment before any connection handle is
    // allocated from it.
    odbc::api().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                              reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(odbc::api().SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        *error = diagnostics(SQL_HANDLE_ENV, env);
        odbc::api().SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // DSN, user name and password go as separate arguments: no connection string is
    // built, so no text can add attributes of its own (a braced DSN is not understood by
    // every driver, and a driver may parse the string again after the driver manager).
    QByteArray dsnBytes = dsn.toUtf8();
    QByteArray userBytes = userName.toUtf8();
    QByteArray passwordBytes = password.toUtf8();
    const SQLRETURN rc = odbc::api().SQLConnect(
        dbc, reinterpret_cast<SQLCHAR *>(dsnBytes.data()), SQLSMALLINT(dsnBytes.size()),
        reinterpret_cast<SQLCHAR *>(userBytes.data()), SQLSMALLINT(userBytes.size()),
        reinterpret_cast<SQLCHAR *>(passwordBytes.data()), SQLSMALLINT(passwordBytes.size()));
    // Overwrites this UTF-8 copy of the password as soon as SQLConnect has returned, whether the
    // login worked or not.
    passwordBytes.fill('\0');
    if (!SQL_SUCCEEDED(rc)) {
        *error = odbcLoginError(dsn, diagnosticRecords(SQL_HANDLE_DBC, dbc), password);
        odbc::api().SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        odbc::api().SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // The result is not checked: a driver that refuses read-only mode still yields a connection.
    odbc::api().SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE,
                                  reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    // From here the connection object owns both handles and frees them in its destructor.
    return std::make_unique<OdbcConnection>(env, dbc);
}

} // namespace orv::engine
