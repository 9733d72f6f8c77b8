// SQLite through its C API: no per-value allocation on the hot path, which the delimited
// export depends on.
#include "datasource.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <charconv>
#include <numbertext.h>
#include <sqlite3.h>
#include <string>
#include <unicodetext.h>
#include <vector>

namespace orv::engine {
namespace {

QString lastError(sqlite3 *db)
{
    // sqlite3_errmsg describes the connection's latest failed call, so this must be called before
    // any other call on db.
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString argText(sqlite3_value *value)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(value));
    // The byte count is read after the text conversion, so it is the UTF-8 length of p; a null p
    // (SQL NULL) gives an empty string.
    return QString::fromUtf8(p, p ? sqlite3_value_bytes(value) : 0);
}

void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are destroyed when this function
    // returns.
    sqlite3_result_text64(context, bytes.constData(), sqlite3_uint64(bytes.size()),
                          SQLITE_TRANSIENT, SQLITE_UTF8);
}

// UPPER and LOWER for every letter, not ASCII only; null stays null.
void caseFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // upper and lower share this function; only upper is registered with a non-null user-data
    // pointer.
    const bool upper = sqlite3_user_data(context) != nullptr;
    const QString text = argText(argv[0]);
    resultText(context, upper ? data::upperText(text) : data::lowerText(text));
}

// x LIKE y [ESCAPE z] calls like(y, x[, z]).
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // A null pattern, text or escape makes the result null, as SQL's LIKE does.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    char32_t escape = 0;
    if (argc == 3) {
        // toUcs4 counts code points, so a single non-ASCII escape character such as é is accepted
        // although it is two UTF-8 bytes.
        const QList<uint> e = argText(argv[2]).toUcs4();
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.front();
    }
    // SQLite passes the pattern first: argv[0] is y and argv[1] is x in x LIKE y.
    sqlite3_result_int(context,
                       data::likeMatch(argText(argv[0]), argText(argv[1]), escape) ? 1 : 0);
}

void useUnicodeText(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Static so the pointer stays valid for as long as any connection uses it; only its being
    // non-null is read.
    static int upper = 1;
    // Registering under the built-in names replaces SQLite's own upper, lower and like for this
    // connection only; SQLITE_DETERMINISTIC tells SQLite equal arguments always give equal
    // results.
    sqlite3_create_function(db, "upper", 1, flags, &upper, caseFunction, nullptr, nullptr);
    sqlite3_create_function(db, "lower", 1, flags, nullptr, caseFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
}

// A column's declared type as SQLite reads it (the type name decides, by the words it
// contains), with dates and logicals told apart, which SQLite itself stores as text or
// numbers.
DeclaredType declaredTypeOf(const QByteArray &type)
{
    // The order matters: DATETIME must be tested before DATE, which it contains, and INT before
    // the text words, so CHARINT is Integer as in SQLite's affinity rules. The caller passes the
    // type upper-cased.
    if (type.contains("BOOL"))
        return DeclaredType::Logical;
    if (type.contains("INT"))
        return DeclaredType::Integer;
    if (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"))
        return DeclaredType::Text;
    if (type.contains("DATETIME") || type.contains("TIMESTAMP"))
        return DeclaredType::DateTime;
    if (type.contains("DATE"))
        return DeclaredType::Date;
    if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB") ||
        type.contains("NUMERIC") || type.contains("DECIMAL"))
        return DeclaredType::Real;
    return DeclaredType::Unknown;
}

class SqliteCursor final : public RowCursor
{
public:
    SqliteCursor(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt)
    {
        // The declared types are read once; type() and text() consult them for every value.
        for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
            m_realColumn.push_back(declaredType(c) == DeclaredType::Real);
        // One scratch string per column, so the views text() returns for one row do not overwrite
        // each other.
        m_scratch.resize(m_realColumn.size());
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }
    Q_DISABLE_COPY_MOVE(SqliteCursor)

    bool next() override
    {
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        // After the end or an error, later calls return false without stepping the statement
        // again.
        m_done = true;
        // Only a failure sets m_error; a normal end leaves it empty.
        if (rc != SQLITE_DONE)
            m_error = lastError(m_db);
        return false;
    }
    QString error() const override { return m_error; }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int column) const override
    {
        return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
    }
    DeclaredType declaredType(int column) const override
    {
        const char *declared = sqlite3_column_decltype(m_stmt, column);
        // sqlite3_column_decltype is null for expressions; the match in declaredTypeOf is
        // case-sensitive, hence the toUpper.
        return declared ? declaredTypeOf(QByteArray(declared).toUpper()) : DeclaredType::Unknown;
    }
    ValueType type(int column) override
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            // A NUMERIC column keeps 20 as an integer; a server hands it over as a real.
            return m_realColumn[size_t(column)] ? ValueType::Real : ValueType::Integer;
        case SQLITE_FLOAT:
            return ValueType::Real;
        case SQLITE_TEXT:
            return ValueType::Text;
        case SQLITE_BLOB:
            return ValueType::Blob;
        default:
            return ValueType::Null;
        }
    }
    std::string_view text(int column) override
    {
        // Numbers are written here rather than by SQLite's printf, which cost a quarter of a
        // small export; reals in the one text form of every source.
        std::string &scratch = m_scratch[size_t(column)];
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            if (m_realColumn[size_t(column)]) {
                data::realText(sqlite3_column_double(m_stmt, column), scratch);
            } else {
                // 24 bytes hold any int64, the longest being -9223372036854775808 at 20
                // characters.
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits,
                                               sqlite3_column_int64(m_stmt, column));
                scratch.assign(digits, end.ptr);
            }
            return scratch;
        case SQLITE_FLOAT:
            data::realText(sqlite3_column_double(m_stmt, column), scratch);
            return scratch;
        default:
            break;
        }
        // Text and blobs are views into SQLite's own buffer, valid only until the next step; a
        // null value gives an empty view.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        if (!p)
            return {};
        return {p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))};
    }
    double number(int column) override { return sqlite3_column_double(m_stmt, column); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    std::vector<bool> m_realColumn;     // declared REAL, NUMERIC, DECIMAL...
    std::vector<std::string> m_scratch; // per column: a row's values stay valid together
    QString m_error;
    bool m_done = false;
};

class SqliteConnection final : public Connection
{
public:
    ClientKind client() const override { return ClientKind::Sqlite; }
    explicit SqliteConnection(sqlite3 *db) : m_db(db) {}
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }
    Q_DISABLE_COPY_MOVE(SqliteConnection)

    void setBusyCallback(std::function<bool()> callback) override
    {
        m_busy = std::move(callback);
        // The handler runs about every 20000 virtual machine instructions while a statement
        // executes.
        if (m_busy)
            sqlite3_progress_handler(m_db, 20000, &SqliteConnection::onProgress, this);
        else
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }

    std::unique_ptr<RowCursor> execute(const QString &sql, const QVariantList &binds,
                                       QString *error) override
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // sqlite3_prepare_v2 compiles only the first statement and points tail at what follows it.
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, &tail) !=
            SQLITE_OK) {
            *error = lastError(m_db);
            return nullptr;
        }
        // One statement only: anything after it would be a second statement.
        for (; tail && *tail; ++tail) {
            if (*tail != ' ' && *tail != '\n' && *tail != '\t' && *tail != '\r') {
                sqlite3_finalize(stmt);
                *error = QStringLiteral("More than one SQL statement");
                return nullptr;
            }
        }
        // Text holding only whitespace or comments prepares successfully but leaves stmt null.
        if (!stmt) {
            *error = QStringLiteral("Empty SQL statement");
            return nullptr;
        }
        for (int i = 0; i < binds.size(); ++i) {
            // Parameters are numbered from 1; a bind beyond the statement's parameter count fails
            // and ends the call.
            if (!bind(stmt, i + 1, binds.at(i))) {
                *error = lastError(m_db);
                sqlite3_finalize(stmt);
                return nullptr;
            }
        }
        // The cursor owns stmt and finalizes it, but it shares m_db, so it must not outlive this
        // connection.
        return std::make_unique<SqliteCursor>(m_db, stmt);
    }

    std::optional<QStringList> tables(QString *error) override
    {
        return firstColumnTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN "
                                               "('table','view') ORDER BY name"),
                                error);
    }

private:
    static bool bind(sqlite3_stmt *stmt, int index, const QVariant &value)
    {
        // Null is tested first, so a null QVariant of any type binds as NULL.
        if (value.isNull())
            return sqlite3_bind_null(stmt, index) == SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::Bool:
            return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0) == SQLITE_OK;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            return sqlite3_bind_int64(stmt, index, value.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(stmt, index, value.toDouble()) == SQLITE_OK;
        case QMetaType::QDate:
            // Dates bind as ISO 8601 text, the form strftime in the SQLite dialect reads.
            return bindText(stmt, index, value.toDate().toString(Qt::ISODate));
        case QMetaType::QDateTime:
            return bindText(stmt, index, value.toDateTime().toString(Qt::ISODate));
        default:
            // Any other type binds as its QString form.
            return bindText(stmt, index, value.toString());
        }
    }
    static bool bindText(sqlite3_stmt *stmt, int index, const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        return sqlite3_bind_text64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }

    static int onProgress(void *self)
    {
        // Non-zero interrupts the statement.
        return static_cast<SqliteConnection *>(self)->m_busy() ? 0 : 1;
    }

    sqlite3 *m_db;
    std::function<bool()> m_busy;
};

} // namespace

std::unique_ptr<Connection> openSqlite(const QString &path, QString *error)
{
    // A missing path or a directory is refused here with its own message before SQLite is asked.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("The database file %1 does not exist").arg(path);
        return nullptr;
    }
    sqlite3 *db = nullptr;
    // Reports only read: a read-only connection cannot change the database whatever runs.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("Cannot open the database %1: %2").arg(path, lastError(db));
        // sqlite3_open_v2 can return a handle even on failure; the message is read from it before
        // it is closed.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Extended result codes give more specific failures than the primary codes.
    sqlite3_extended_result_codes(db, 1);
    // A file that is not a database opens without complaint; reading the schema tells.
    char *message = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message) !=
        SQLITE_OK) {
        *error = QStringLiteral("Cannot open the database %1: %2")
                     .arg(path, QString::fromUtf8(message ? message : ""));
        // sqlite3_free accepts null, so it is safe when exec gave no message.
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The Unicode functions are registered only on a connection that passed the schema check and
    // will be returned.
    useUnicodeText(db);
    return std::make_unique<SqliteConnection>(db);
}

} // namespace orv::engine
