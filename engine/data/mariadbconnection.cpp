// MariaDB and MySQL servers through MariaDB Connector/C, named by a connection URI. Each
// statement is prepared with its values bound, and its rows stream from the server one by one
// in the binary protocol (nothing is stored on our side): numbers stay numbers until a writer
// asks for their text. A cursor closed before its last row stops its statement on the server.
#include "columncursor.h"
#include "mariadbapi.h"

#include <QDate>
#include <QUrl>
#include <QUrlQuery>
#include <charconv>
#include <cstring>
#include <errmsg.h>
#include <numbertext.h>
#include <sys/socket.h>
#include <vector>

namespace orv::engine {
namespace {

// Bytes a text value's buffer starts with; a longer value is read again whole.
constexpr unsigned long kTextBytes = 1024;

QString stmtError(MYSQL_STMT *stmt)
{
    return QString::fromUtf8(my::api().mysql_stmt_error(stmt)).trimmed();
}

bool lostConnection(unsigned int code)
{
    return code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR;
}

// What a session was opened with, kept by its connection for the second, short-lived session
// that stops a statement whose rows are no longer wanted. The password is wiped when the
// connection ends, and is never part of a message.
struct Login
{
    MariadbTarget target;
    QByteArray user;
    QByteArray password;
    bool readOptionFiles = false; // [client] of the user's and the system's option files

    Login() = default;
    ~Login() { password.fill('\0'); }
    Q_DISABLE_COPY_MOVE(Login)
};

// A session on the server as login says; nullptr with *error set (the server's words).
MYSQL *openSession(const Login &login, QString *error)
{
    MYSQL *conn = my::api().mysql_init(nullptr);
    if (!conn) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    if (login.readOptionFiles)
        my::api().mysql_options(conn, MYSQL_READ_DEFAULT_GROUP, "client");
    const unsigned int timeout = login.target.connectTimeout;
    my::api().mysql_options(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    my::api().mysql_options(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = login.target.host.toUtf8();
    const QByteArray database = login.target.database.toUtf8();
    const QByteArray socket = login.target.socket.toUtf8();
    if (!my::api().mysql_real_connect(
            conn, host.isEmpty() ? nullptr : host.constData(), login.user.constData(),
            login.password.isEmpty() ? nullptr : login.password.constData(), database.constData(),
            login.target.port, socket.isEmpty() ? nullptr : socket.constData(), 0)) {
        *error = QString::fromUtf8(my::api().mysql_error(conn)).trimmed();
        my::api().mysql_close(conn);
        return nullptr;
    }
    return conn;
}

// Whether two sessions reach the server at one address: a host name may stand for several
// servers, and a thread id on one of them is another client's on the next.
bool samePeer(MYSQL *a, MYSQL *b)
{
    sockaddr_storage addressA{};
    sockaddr_storage addressB{};
    socklen_t lengthA = sizeof addressA;
    socklen_t lengthB = sizeof addressB;
    return getpeername(my::api().mysql_get_socket(a), reinterpret_cast<sockaddr *>(&addressA),
                       &lengthA) == 0 &&
           getpeername(my::api().mysql_get_socket(b), reinterpret_cast<sockaddr *>(&addressB),
                       &lengthB) == 0 &&
           lengthA == lengthB && std::memcmp(&addressA, &addressB, lengthA) == 0;
}

// Stops the statement that conn's session runs, by KILL QUERY from a second session opened as
// conn's was. The server then ends the rows with an "interrupted" error: mysql_stmt_close
// reads and drops that and the little sent before it, and the session takes its next
// statement as usual (a KILL QUERY that finds it idle is forgotten when that statement
// starts). When no second session opens, or it reaches another server, nothing is sent and
// mysql_stmt_close reads every row that is left.
void interruptStatement(MYSQL *conn, const Login &login)
{
    QString ignored;
    MYSQL *second = openSession(login, &ignored);
    if (!second)
        return;
    if (samePeer(conn, second)) {
        const QByteArray kill =
            "KILL QUERY " + QByteArray::number(quint64(my::api().mysql_thread_id(conn)));
        my::api().mysql_query(second, kill.constData());
    }
    my::api().mysql_close(second);
}

// Bound values: numbers typed, the rest as text for the server to type where it stands.
struct Params
{
    std::vector<MYSQL_BIND> binds;
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<QByteArray> texts;

    explicit Params(const QVariantList &values)
        : binds(size_t(values.size())), integers(size_t(values.size())),
          reals(size_t(values.size())), texts(size_t(values.size()))
    {
        for (size_t i = 0; i < binds.size(); ++i) {
            const QVariant &v = values.at(qsizetype(i));
            MYSQL_BIND &b = binds[i];
            b = MYSQL_BIND{};
            if (v.isNull()) {
                b.buffer_type = MYSQL_TYPE_NULL;
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Long:
                integers[i] = v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong();
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &integers[i];
                continue;
            case QMetaType::Double:
            case QMetaType::Float:
                reals[i] = v.toDouble();
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &reals[i];
                continue;
            case QMetaType::QDate:
                texts[i] = v.toDate().toString(Qt::ISODate).toUtf8();
                break;
            default:
                texts[i] = v.toString().toUtf8();
            }
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = texts[i].data();
            b.buffer_length = static_cast<unsigned long>(texts[i].size());
        }
    }
};

// What the server declares a column to hold, and how its values are fetched.
struct Described
{
    CursorColumn column;
    enum_field_types fetchAs = MYSQL_TYPE_STRING;
};

Described describe(const MYSQL_FIELD &f)
{
    QString name = QString::fromUtf8(f.name, qsizetype(f.name_length));
    const bool notNull = f.flags & NOT_NULL_FLAG;
    Described d;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        d.column = cursorColumn(std::move(name),
                                f.length == 1 ? DeclaredType::Logical : DeclaredType::Integer);
        d.fetchAs = MYSQL_TYPE_LONGLONG;
        break;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        d.column = cursorColumn(std::move(name), DeclaredType::Integer);
        d.fetchAs = MYSQL_TYPE_LONGLONG;
        break;
    case MYSQL_TYPE_DOUBLE: // not FLOAT: its text holds the digits the server meant
        d.column = cursorColumn(std::move(name), DeclaredType::Real);
        d.fetchAs = MYSQL_TYPE_DOUBLE;
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        d.column = cursorColumn(std::move(name), DeclaredType::Real);
        break;
    case MYSQL_TYPE_DATE:
        d.column = cursorColumn(std::move(name), DeclaredType::Date);
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        d.column = cursorColumn(std::move(name), DeclaredType::DateTime);
        break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        // Character set 63 is "binary": bytes, not text.
        d.column = f.charsetnr == 63 ? cursorColumn(std::move(name), DeclaredType::Unknown, true)
                                     : cursorColumn(std::move(name), DeclaredType::Text);
        d.fetchAs = f.charsetnr == 63 ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        break;
    default:
        d.column = cursorColumn(std::move(name), DeclaredType::Unknown);
    }
    d.column.neverNull = notNull;
    return d;
}

class MyCursor final : public ColumnCursor
{
public:
    MyCursor(MYSQL *conn, const Login &login, MYSQL_STMT *stmt, MyCursor **active);
    ~MyCursor() override
    {
        if (*m_active == this) {
            *m_active = nullptr;
            // Left before the end: the server is told to stop sending.
            if (!m_done && !m_values.empty())
                interruptStatement(m_conn, m_login);
        }
        my::api().mysql_stmt_close(m_stmt); // reads and drops what the server still sends
    }
    Q_DISABLE_COPY_MOVE(MyCursor)

    QString error() const override { return m_error; }
    bool connectionLost() const override { return m_lost; }
    bool next() override;
    ValueType type(int column) override
    {
        return m_values[size_t(column)].isNull ? ValueType::Null : kind(column);
    }
    std::string_view text(int column) override;
    double number(int column) override
    {
        const Value &v = m_values[size_t(column)];
        if (v.isNull)
            return 0;
        if (m_binds[size_t(column)].buffer_type == MYSQL_TYPE_LONGLONG)
            return v.isUnsigned ? double(quint64(v.integer)) : double(v.integer);
        if (m_binds[size_t(column)].buffer_type == MYSQL_TYPE_DOUBLE)
            return v.real;
        return numberOfText(text(column));
    }

    // Another statement is to run on the connection: the rest of the rows are read now.
    void readAhead()
    {
        my::api().mysql_stmt_store_result(m_stmt);
        *m_active = nullptr;
    }

private:
    struct Value
    {
        std::vector<char> bytes; // a text's buffer; a longer value is read again into it
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool truncated = 0;
        bool isUnsigned = false;
        long long integer = 0;
        double real = 0;
    };

    std::string_view bytesOf(int column)
    {
        const Value &v = m_values[size_t(column)];
        return {v.bytes.data(), size_t(v.length)};
    }
    bool readWhole(size_t column);

    MYSQL *m_conn;
    const Login &m_login;
    MYSQL_STMT *m_stmt;
    MyCursor **m_active; // the connection's cursor that is still reading from the server
    std::vector<Value> m_values;
    std::vector<MYSQL_BIND> m_binds;
    QString m_error;
    bool m_lost = false;
    bool m_done = false;
};

MyCursor::MyCursor(MYSQL *conn, const Login &login, MYSQL_STMT *stmt, MyCursor **active)
    : m_conn(conn), m_login(login), m_stmt(stmt), m_active(active)
{
    *m_active = this;
    MYSQL_RES *meta = my::api().mysql_stmt_result_metadata(stmt);
    const unsigned count = meta ? my::api().mysql_num_fields(meta) : 0;
    const MYSQL_FIELD *fields = meta ? my::api().mysql_fetch_fields(meta) : nullptr;
    std::vector<CursorColumn> columns;
    m_values.resize(count);
    m_binds.resize(count);
    for (unsigned c = 0; c < count; ++c) {
        Described d = describe(fields[c]);
        Value &v = m_values[c];
        MYSQL_BIND &b = m_binds[c];
        b = MYSQL_BIND{};
        b.buffer_type = d.fetchAs;
        b.is_null = &v.isNull;
        b.length = &v.length;
        b.error = &v.truncated;
        if (d.fetchAs == MYSQL_TYPE_LONGLONG) {
            v.isUnsigned = fields[c].flags & UNSIGNED_FLAG;
            b.is_unsigned = v.isUnsigned;
            b.buffer = &v.integer;
        } else if (d.fetchAs == MYSQL_TYPE_DOUBLE) {
            b.buffer = &v.real;
        } else {
            v.bytes.resize(std::clamp<unsigned long>(fields[c].length, 64, kTextBytes));
            b.buffer = v.bytes.data();
            b.buffer_length = static_cast<unsigned long>(v.bytes.size());
        }
        columns.push_back(std::move(d.column));
    }
    if (meta)
        my::api().mysql_free_result(meta);
    setColumns(std::move(columns));
    if (count && my::api().mysql_stmt_bind_result(stmt, m_binds.data())) {
        m_error = stmtError(stmt);
        m_done = true;
    }
}

bool MyCursor::next()
{
    if (m_done)
        return false;
    const int rc = my::api().mysql_stmt_fetch(m_stmt);
    if (rc == 0)
        return true;
    if (rc == MYSQL_DATA_TRUNCATED) {
        for (size_t c = 0; c < m_values.size(); ++c) {
            if (m_values[c].truncated && !m_values[c].isNull && !readWhole(c))
                break;
        }
        if (m_error.isEmpty())
            return true;
    } else if (rc != MYSQL_NO_DATA) {
        // A connection that breaks while rows stream in is recorded on the connection, not
        // on the statement; a failed fetch is never taken for the end of the rows.
        unsigned int code = my::api().mysql_stmt_errno(m_stmt);
        m_error = stmtError(m_stmt);
        if (code == 0) {
            code = my::api().mysql_errno(m_conn);
            m_error = QString::fromUtf8(my::api().mysql_error(m_conn)).trimmed();
        }
        if (m_error.isEmpty())
            m_error = QStringLiteral("The server ended the rows with an error it did not name");
        m_lost = lostConnection(code);
    }
    m_done = true;
    if (*m_active == this)
        *m_active = nullptr;
    return false;
}

// A value longer than its buffer: the buffer grows to it, and it is read again.
bool MyCursor::readWhole(size_t column)
{
    Value &v = m_values[column];
    MYSQL_BIND &b = m_binds[column];
    v.bytes.resize(size_t(v.length));
    MYSQL_BIND whole = b;
    whole.buffer = v.bytes.data();
    whole.buffer_length = v.length;
    if (my::api().mysql_stmt_fetch_column(m_stmt, &whole, unsigned(column), 0)) {
        m_error = stmtError(m_stmt);
        return false;
    }
    // Later rows use the larger buffer.
    b.buffer = v.bytes.data();
    b.buffer_length = static_cast<unsigned long>(v.bytes.size());
    if (my::api().mysql_stmt_bind_result(m_stmt, m_binds.data())) {
        m_error = stmtError(m_stmt);
        return false;
    }
    return true;
}

// Texts as they come; numbers and reals in the form every source gives.
std::string_view MyCursor::text(int column)
{
    const Value &v = m_values[size_t(column)];
    if (v.isNull)
        return {};
    std::string &out = textOf(column);
    switch (m_binds[size_t(column)].buffer_type) {
    case MYSQL_TYPE_LONGLONG: {
        char digits[24];
        const auto end = v.isUnsigned
                             ? std::to_chars(digits, digits + sizeof digits, quint64(v.integer))
                             : std::to_chars(digits, digits + sizeof digits, v.integer);
        return out.assign(digits, end.ptr);
    }
    case MYSQL_TYPE_DOUBLE:
        data::realText(v.real, out);
        return out;
    default:
        if (kind(column) == ValueType::Real) {
            data::realText(numberOfText(bytesOf(column)), out);
            return out;
        }
        return bytesOf(column);
    }
}

class MyConnection final : public Connection
{
public:
    ClientKind client() const override { return ClientKind::Mariadb; }
    MyConnection(MYSQL *conn, std::unique_ptr<const Login> login)
        : m_conn(conn), m_login(std::move(login))
    {
    }
    ~MyConnection() override { my::api().mysql_close(m_conn); }
    Q_DISABLE_COPY_MOVE(MyConnection)

    const data::SqlDialect &dialect() const override { return data::mariadbDialect(); }

    std::unique_ptr<RowCursor> execute(const QString &sql, const QVariantList &binds,
                                       QString *error) override
    {
        Params params(binds);
        MYSQL_STMT *stmt = prepared(sql, params, error);
        if (!stmt)
            return nullptr;
        if (my::api().mysql_stmt_execute(stmt)) {
            *error = stmtError(stmt);
            my::api().mysql_stmt_close(stmt);
            return nullptr;
        }
        auto cursor = std::make_unique<MyCursor>(m_conn, *m_login, stmt, &m_active);
        if (!cursor->error().isEmpty()) {
            *error = cursor->error();
            return nullptr;
        }
        return cursor;
    }

    std::optional<QStringList> tables(QString *error) override
    {
        return firstColumnTexts(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES "
                                               "WHERE TABLE_SCHEMA = DATABASE() ORDER BY 1"),
                                error);
    }

    // Parsed and checked by the server; never run.
    std::optional<int> prepare(const QString &sql, const QVariantList &binds,
                               QString *error) override
    {
        Params params(binds);
        MYSQL_STMT *stmt = prepared(sql, params, error);
        if (!stmt)
            return std::nullopt;
        const int columns = int(my::api().mysql_stmt_field_count(stmt));
        my::api().mysql_stmt_close(stmt);
        return columns;
    }

private:
    MYSQL_STMT *prepared(const QString &sql, Params &params, QString *error)
    {
        if (m_active)
            m_active->readAhead();
        MYSQL_STMT *stmt = my::api().mysql_stmt_init(m_conn);
        if (!stmt) {
            *error = QString::fromUtf8(my::api().mysql_error(m_conn));
            return nullptr;
        }
        const QByteArray text = sql.toUtf8();
        if (my::api().mysql_stmt_prepare(stmt, text.constData(),
                                         static_cast<unsigned long>(text.size())) ||
            (!params.binds.empty() && my::api().mysql_stmt_bind_param(stmt, params.binds.data()))) {
            *error = stmtError(stmt);
            my::api().mysql_stmt_close(stmt);
            return nullptr;
        }
        return stmt;
    }

    MYSQL *m_conn;
    std::unique_ptr<const Login> m_login;
    MyCursor *m_active = nullptr;
};

} // namespace

bool isMariadbUri(const QString &dataSource)
{
    const QString text = dataSource.trimmed();
    return text.startsWith(QLatin1String("mariadb://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("mysql://"), Qt::CaseInsensitive);
}

std::optional<MariadbTarget> parseMariadbUri(const QString &uri, QString *error)
{
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    MariadbTarget target;
    target.host = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
    target.port = url.port(0);
    target.database = url.path().mid(1);
    target.user = url.userName();
    const QString name = target.host +
                         (target.port ? u':' + QString::number(target.port) : QString()) + u'/' +
                         target.database;
    if (!url.isValid() || target.database.contains(u'/')) {
        *error = QStringLiteral("The connection URI %1 is not valid").arg(name);
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        *error = QStringLiteral("The connection URI for %1 holds a password, which a stored "
                                "URI must not: give it as the password of the report's data "
                                "source instead")
                     .arg(name);
        return std::nullopt;
    }
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        bool ok = false;
        if (key == QLatin1String("connect_timeout") && value.toUInt(&ok) > 0 && ok)
            target.connectTimeout = value.toUInt();
        else if (key == QLatin1String("socket") && !value.isEmpty())
            target.socket = value;
        else {
            *error = QStringLiteral("The connection URI for %1 has a setting that is not "
                                    "understood: %2")
                         .arg(name, key);
            return std::nullopt;
        }
    }
    target.name = name;
    return target;
}

namespace {

// Connects to the target as user with the password; what: the database as messages name it.
// readOptionFiles: the user's option files ([client] of ~/.my.cnf and the system's) fill in
// what neither the target nor the item gives, as the server's own client does.
std::unique_ptr<Connection> connectMariadb(const MariadbTarget &target, const QString &user,
                                           const QString &password, bool readOptionFiles,
                                           const QString &what, QString *error)
{
    auto login = std::make_unique<Login>();
    login->target = target;
    login->user = user.toUtf8();
    login->password = password.toUtf8();
    login->readOptionFiles = readOptionFiles;
    QString why;
    MYSQL *conn = openSession(*login, &why);
    // No statement that changes the database; UTF-8 whatever an option file asked for.
    if (conn && (my::api().mysql_query(conn, "SET NAMES utf8mb4") ||
                 my::api().mysql_query(conn, "SET SESSION TRANSACTION READ ONLY"))) {
        why = QString::fromUtf8(my::api().mysql_error(conn)).trimmed();
        my::api().mysql_close(conn);
        conn = nullptr;
    }
    if (!conn) {
        *error = QStringLiteral("Cannot open %1: %2").arg(what, why);
        return nullptr;
    }
    return std::make_unique<MyConnection>(conn, std::move(login));
}

} // namespace

std::unique_ptr<Connection> openMariadb(const QString &uri, const QString &userName,
                                        const QString &password, QString *error)
{
    if (!my::load(error))
        return nullptr;
    const auto target = parseMariadbUri(uri, error);
    if (!target)
        return nullptr;
    // The URI and the item win over the option files.
    return connectMariadb(*target, target->user.isEmpty() ? userName : target->user, password, true,
                          u"the MariaDB database " + target->name, error);
}

std::unique_ptr<Connection> openMariadbDsn(const NativeDsn &dsn, const QString &dsnName,
                                           const QString &userName, const QString &password,
                                           QString *error)
{
    if (!my::load(error))
        return nullptr;
    // As the ODBC driver does: no option files, and the item's user name and password, where
    // given, over the DSN's.
    MariadbTarget target;
    target.host = dsn.host;
    target.port = dsn.port.toUInt();
    target.database = dsn.database;
    target.socket = dsn.socket;
    return connectMariadb(target, userName.isEmpty() ? dsn.user : userName,
                          password.isEmpty() ? dsn.password : password, false,
                          u"the ODBC data source " + dsnName, error);
}

} // namespace orv::engine
