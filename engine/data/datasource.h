#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <odbcdsn.h>
#include <optional>
#include <sqldialect.h>
#include <string_view>

namespace orv::engine {

// How a value of the current row is stored, as far as the writers care.
enum class ValueType { Null, Integer, Real, Text, Blob };

// What the data source declares a result column to hold, known before the first row.
// Unknown: nothing declared (an expression, or a column without a declared type).
enum class DeclaredType { Unknown, Integer, Real, Text, Date, DateTime, Logical };

// A forward-only cursor over the rows of one query. Values of the current row stay valid
// until the next call of next().
class RowCursor
{
public:
    virtual ~RowCursor() = default;

    // Moves to the next row; false at the end or on a failure (error() then says why).
    virtual bool next() = 0;
    virtual QString error() const = 0;
    // True when the failure that ended the rows was the connection to the server breaking.
    virtual bool connectionLost() const { return false; }

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual DeclaredType declaredType(int column) const
    {
        Q_UNUSED(column);
        return DeclaredType::Unknown;
    }

    // True when the source declares that the column holds no nulls (NOT NULL).
    virtual bool neverNull(int column) const
    {
        Q_UNUSED(column);
        return false;
    }

    virtual ValueType type(int column) = 0;
    // The value as UTF-8 text (empty for a null). It stays valid until next(), whatever
    // else of the row is read: a row's texts may be gathered and used together.
    virtual std::string_view text(int column) = 0;
    virtual double number(int column) = 0;
};

// A table's columns as the catalog spells them, and what the source declares of them.
struct TableColumns
{
    QStringList names;
    // Declared to hold text: compared and sorted by their characters' code points, whatever
    // the server's collation.
    QSet<QString> text;
    // Declared NOT NULL, where the source tells.
    QSet<QString> notNull;
};

// The library a connection goes through.
enum class ClientKind { Sqlite, Odbc, Postgres, Mariadb };

// An open data source. Every statement is run with its values bound, never pasted in.
class Connection
{
public:
    virtual ~Connection() = default;

    // Which library serves the connection: an ODBC DSN may be served by a server's own.
    virtual ClientKind client() const = 0;

    // Runs one SELECT statement; nullptr with *error set on a failure.
    virtual std::unique_ptr<RowCursor> execute(const QString &sql, const QVariantList &binds,
                                               QString *error) = 0;
    virtual std::optional<QStringList> tables(QString *error) = 0;
    // Prepares one SELECT statement and stops there (orvanta-run --check): the data source
    // resolves its tables and columns and checks its syntax; no row is fetched. Its column
    // count; nullopt with *error set on a failure. By default execute() and no fetch, which
    // is a prepare where execute() only prepares (SQLite).
    virtual std::optional<int> prepare(const QString &sql, const QVariantList &binds,
                                       QString *error)
    {
        const auto cursor = execute(sql, binds, error);
        return cursor ? std::optional<int>(cursor->columnCount()) : std::nullopt;
    }

    // Called now and then while a statement works without handing out rows (a sort, say);
    // returning false interrupts it. Empty: none. Data sources that cannot call back
    // ignore it.
    virtual void setBusyCallback(std::function<bool()> callback) { Q_UNUSED(callback); }

    // How this source spells SQL; chosen when it opens.
    virtual const data::SqlDialect &dialect() const { return data::sqliteDialect(); }

    // The columns of a table, nullptr with *error set when it cannot be read. Read once per
    // connection; the pointer is valid until the next call (the cache may grow).
    const TableColumns *tableColumns(const QString &table, QString *error);

    // The table's name as the catalog spells it: the name itself when the catalog has it so,
    // else the one name that equals it ignoring letter case, else the name unchanged (the
    // statement then says that it does not exist). The catalog is read once per connection.
    QString catalogName(const QString &table);

    // A table name as SQL in this source's quoting, each dot-separated part quoted.
    QString quoteTable(const QString &table) const;

    // The first column of each row of a statement's result as text; nullopt with *error set
    // on a failure.
    std::optional<QStringList> firstColumnTexts(const QString &sql, QString *error);

private:
    std::optional<QStringList> m_tables;
    QHash<QString, TableColumns> m_columns;
};

// The PostgreSQL dialect with the collation that knows every letter's case on this database;
// nullptr when it has none (its own letter case is then used).
std::unique_ptr<data::SqlDialect> postgresCasingDialect(Connection &connection);

// A table name as SQL: each dot-separated part quoted ("schema"."table").
QString quoteTableName(const QString &table);

struct OpenResult
{
    std::unique_ptr<Connection> connection;
    QString error;
};

// The SQLite file a data source text names, or nullopt when the text is an ODBC DSN:
// an existing file, or a name ending in .sqlite, .sqlite3 or .db. Relative names resolve
// against baseDir (the report library's folder).
std::optional<QString> sqliteFileFor(const QString &dataSource, const QString &baseDir);

// Opens a data source. An ODBC DSN of PostgreSQL's or MariaDB's driver whose settings map one to
// one (nativeDsnFromFiles) goes through the server's client library. The password never appears in
// the error text: no message is made with it, and maskPassword guards what a driver might still
// give back.
OpenResult openDataSource(const QString &dataSource, const QString &baseDir,
                          const QString &userName, const QString &password);

// True when the password stands in the text as a whole, not as a piece of a longer word
// ("a" is not in "data"). Case matters, as it does in the password.
bool holdsPassword(const QString &text, const QString &password);

// The text with each whole occurrence of the password replaced by "***". A password
// shorter than 4 characters is not masked: it is a piece of too many words, and masking
// them all would garble the text and show the password to anyone who reads it.
QString maskPassword(QString text, const QString &password);

// The message of a failed ODBC login. A driver message that holds the password (a driver
// may echo what it was given) is left out, whatever the password's length.
QString odbcLoginError(const QString &dsn, const QStringList &driverMessages,
                       const QString &password);

std::unique_ptr<Connection> openSqlite(const QString &path, QString *error);
// True when the data source text is a PostgreSQL connection URI (postgresql:// or
// postgres://), which libpq opens without ODBC.
bool isPostgresUri(const QString &dataSource);
// The user name and password fill in what the URI leaves out; a URI that holds a password is
// refused, since report libraries and sets store it in plain text.
std::unique_ptr<Connection> openPostgres(const QString &uri, const QString &userName,
                                         const QString &password, QString *error);
// True when the data source text is a MariaDB or MySQL connection URI (mariadb:// or
// mysql://), which MariaDB's client library opens without ODBC.
bool isMariadbUri(const QString &dataSource);
// What a mariadb:// URI names: [user@]host[:port]/database[?connect_timeout=N&socket=path].
struct MariadbTarget
{
    QString host, user, database, socket;
    unsigned int port = 0;            // 0: the usual one
    unsigned int connectTimeout = 10; // seconds, a host that does not answer
    QString name;                     // host[:port]/database, for messages
};
// nullopt with *error set when the URI is not valid, holds a password or a setting that is
// not understood.
std::optional<MariadbTarget> parseMariadbUri(const QString &uri, QString *error);
// The user name and password fill in what the URI leaves out; a URI that holds a password is
// refused, as for PostgreSQL.
std::unique_ptr<Connection> openMariadb(const QString &uri, const QString &userName,
                                        const QString &password, QString *error);
// A DSN of PostgreSQL's or MariaDB's driver through the client library (nativeDsn); messages
// name the DSN.
std::unique_ptr<Connection> openPostgresDsn(const NativeDsn &dsn, const QString &dsnName,
                                            const QString &userName, const QString &password,
                                            QString *error);
std::unique_ptr<Connection> openMariadbDsn(const NativeDsn &dsn, const QString &dsnName,
                                           const QString &userName, const QString &password,
                                           QString *error);
std::unique_ptr<Connection> openOdbc(const QString &dsn, const QString &userName,
                                     const QString &password, QString *error);

} // namespace orv::engine
