// PostgreSQL servers through libpq, named by a connection URI: each statement goes with its
// values bound (the extended protocol), and its rows stream as the server sends them, with
// no cursor and no round trip between blocks of rows.
#include "columncursor.h"
#include "pgapi.h"
#include "pgresultreader.h"

#include <QDate>
#include <charconv>
#include <deque>
#include <numbertext.h>
#include <string>
#include <utility>
#include <vector>

namespace orv::engine {
namespace {

// Type numbers of the built-in types (pg_type), fixed since the first catalogs.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kNameOid = 19;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kVarcharOid = 1043;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kNumericOid = 1700;

// Rows per result when the library can hand them out in chunks (libpq 17 on).
constexpr int kChunkRows = 512;

QString trimmedMessage(const char *message)
{
    return QString::fromUtf8(message ? message : "").trimmed();
}

// The statement with its ? placeholders numbered as the server wants them ($1, $2...), those
// in quoted texts, quoted names and comments left alone.
std::string numberedPlaceholders(const QByteArray &sql)
{
    std::string out;
    out.reserve(size_t(sql.size()) + 16);
    int placeholders = 0;
    const qsizetype size = sql.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = sql.at(i);
        qsizetype end = -1; // the last byte of a quoted part or comment
        if (c == '\'' || c == '"') {
            end = sql.indexOf(c, i + 1); // a doubled quote ends one part and starts the next
        } else if (c == '-' && i + 1 < size && sql.at(i + 1) == '-') {
            end = sql.indexOf('\n', i);
        } else if (c == '/' && i + 1 < size && sql.at(i + 1) == '*') {
            end = sql.indexOf("*/", i + 2);
            if (end >= 0)
                ++end;
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++placeholders);
            continue;
        } else {
            out += c;
            continue;
        }
        if (end < 0)
            end = size - 1;
        out.append(sql.constData() + i, size_t(end - i + 1));
        i = end;
    }
    return out;
}

// Bound values as texts with their types. Numbers are typed; texts and dates are left for
// the server to type by where they stand, as a literal would be.
struct Params
{
    std::vector<std::string> texts;
    std::vector<const char *> values;
    std::vector<Oid> types;

    explicit Params(const QVariantList &binds)
    {
        texts.reserve(size_t(binds.size()));
        for (const QVariant &v : binds) {
            Oid type = 0;
            QString text;
            switch (v.typeId()) {
            case QMetaType::Bool:
                type = kInt8Oid;
                text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Long:
                type = kInt8Oid;
                text = v.toString();
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                type = kFloat8Oid;
                text = QString::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QDate:
                text = v.toDate().toString(Qt::ISODate);
                break;
            default:
                text = v.toString();
            }
            texts.push_back(text.toStdString());
            types.push_back(type);
        }
        for (size_t i = 0; i < texts.size(); ++i)
            values.push_back(binds.at(qsizetype(i)).isNull() ? nullptr : texts[i].c_str());
    }
    int count() const { return int(types.size()); }
};

// Reads and frees what is left of a statement's results, so that the connection takes the
// next one.
void drainResults(PGconn *conn)
{
    while (PGresult *r = pq::api().PQgetResult(conn))
        pq::api().PQclear(r);
}

// True when a failure ended the connection: libpq saw it close, or the server said that it
// ends the session (class 08, a connection exception, or 57P01-57P03: shut down, session
// terminated) and libpq has not read the close yet.
bool connectionGone(PGconn *conn, const PGresult *failure)
{
    if (pq::api().PQstatus(conn) == CONNECTION_BAD)
        return true;
    const char *state = pq::api().PQresultErrorField(failure, PG_DIAG_SQLSTATE);
    const QByteArray code(state ? state : "");
    return code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03";
}

// What the server declares a column of the type to hold.
CursorColumn describeColumn(const PGresult *result, int c)
{
    QString name = QString::fromUtf8(pq::api().PQfname(result, c));
    switch (pq::api().PQftype(result, c)) {
    case kBoolOid:
        return cursorColumn(std::move(name), DeclaredType::Logical);
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return cursorColumn(std::move(name), DeclaredType::Integer);
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return cursorColumn(std::move(name), DeclaredType::Real);
    case kByteaOid:
        return cursorColumn(std::move(name), DeclaredType::Unknown, true);
    case kDateOid:
        return cursorColumn(std::move(name), DeclaredType::Date);
    case kTimestampOid:
    case kTimestampTzOid:
        return cursorColumn(std::move(name), DeclaredType::DateTime);
    case kTextOid:
    case kVarcharOid:
    case kBpcharOid:
    case kNameOid:
        return cursorColumn(std::move(name), DeclaredType::Text);
    default:
        return cursorColumn(std::move(name), DeclaredType::Unknown);
    }
}

class PgCursor final : public ColumnCursor
{
public:
    // first: the statement's first result, rows or its empty end.
    PgCursor(PGconn *conn, PGresult *first, PgCursor **active)
        : m_conn(conn), m_result(first), m_active(active)
    {
        const int count = pq::api().PQnfields(first);
        std::vector<CursorColumn> columns;
        for (int c = 0; c < count; ++c) {
            columns.push_back(describeColumn(first, c));
            m_oids.push_back(pq::api().PQftype(first, c));
        }
        setColumns(std::move(columns));
        m_rows = pq::api().PQntuples(first);
        m_row = -1;
        m_rowsRead = m_rows;
        *m_active = this;
        if (pq::api().PQresultStatus(first) == PGRES_TUPLES_OK)
            finish(); // no rows at all
    }
    ~PgCursor() override
    {
        // Left before the end: the server is told to stop sending first, so that neither
        // the reader nor the drain below waits for the rest of the rows.
        if (*m_active == this && !(m_reader && m_reader->ended()))
            cancelQuery();
        stopReader();
        dropResult();
        m_kept.push_front(std::move(m_batch));
        for (const Batch &batch : m_kept) {
            if (batch.last)
                pq::api().PQclear(batch.last);
        }
        for (PGresult *r : m_pending)
            pq::api().PQclear(r);
        if (*m_active == this) {
            *m_active = nullptr;
            drainResults(m_conn);
        }
        if (m_cancel)
            pq::api().PQfreeCancel(m_cancel);
    }
    Q_DISABLE_COPY_MOVE(PgCursor)

    bool next() override
    {
        if (m_cells) {
            if (++m_row < m_batch.rows) {
                m_cells += m_oids.size();
                return true;
            }
        } else if (m_result && ++m_row < m_rows) {
            return true;
        }
        return nextResult();
    }
    QString error() const override { return m_error; }
    bool connectionLost() const override { return m_lost; }
    ValueType type(int column) override { return isNull(column) ? ValueType::Null : kind(column); }
    std::string_view text(int column) override;

    // Another statement is to run on the connection: the rest of this one's rows are read
    // now and kept.
    void readAhead()
    {
        stopReader();
        while (PGresult *r = pq::api().PQgetResult(m_conn))
            m_pending.push_back(r);
        *m_active = nullptr;
    }

private:
    using Batch = PgResultReader::Batch;

    // Rows read here before the rest are read on a thread of their own: a small result (a
    // catalog's, the designer's first page) is not worth one.
    static constexpr qint64 kRowsBeforeReader = 1024;

    // The current row's values: in a batch of the reader's, or in a result.
    bool isNull(int column) const
    {
        return m_cells ? m_cells[column].length < 0
                       : pq::api().PQgetisnull(m_result, m_row, column);
    }
    std::string_view rawText(int column) const
    {
        if (m_cells)
            return {m_batch.bytes.data() + m_cells[column].offset, size_t(m_cells[column].length)};
        return {pq::api().PQgetvalue(m_result, m_row, column),
                size_t(pq::api().PQgetlength(m_result, m_row, column))};
    }

    // The next batch of rows: those kept from the reader, then the reader's; false when
    // there are none (the reader is then stopped).
    bool nextBatch()
    {
        if (m_kept.empty() && !m_reader)
            return false;
        Batch spent = std::move(m_batch);
        m_batch = {};
        if (!m_kept.empty()) {
            m_batch = std::move(m_kept.front());
            m_kept.pop_front();
            return true;
        }
        if (!m_reader)
            return false;
        m_batch = m_reader->take(std::move(spent));
        if (m_batch.rows > 0 || m_batch.last)
            return true;
        stopReader(); // it handed over everything
        return false;
    }

    // The next result, from those read and kept or from the connection; nullptr at the end.
    PGresult *takeResult()
    {
        if (!m_pending.empty()) {
            PGresult *r = m_pending.front();
            m_pending.pop_front();
            return r;
        }
        if (*m_active != this)
            return nullptr;
        PGresult *r = pq::api().PQgetResult(m_conn);
        if (r && !m_readerStarted) {
            m_rowsRead += pq::api().PQntuples(r);
            if (m_rowsRead >= kRowsBeforeReader)
                startReader();
        }
        return r;
    }

    void startReader()
    {
        m_readerStarted = true;
        m_cancel = pq::api().PQgetCancel(m_conn); // while the connection is still ours
        m_reader = std::make_unique<PgResultReader>(m_conn);
    }

    // Waits for the reader to stop: the connection is ours again, and the rows it read
    // that we have not reached are kept in order.
    void stopReader()
    {
        if (!m_reader)
            return;
        m_reader->stop(&m_kept);
        m_reader.reset();
    }

    void cancelQuery()
    {
        // While the reader runs the connection is its own: only the cancel made before counts.
        PGcancel *cancel = m_cancel || m_reader ? m_cancel : pq::api().PQgetCancel(m_conn);
        if (!cancel)
            return;
        char message[256];
        pq::api().PQcancel(cancel, message, int(sizeof message));
        if (cancel != m_cancel)
            pq::api().PQfreeCancel(cancel);
    }

    void dropResult()
    {
        if (m_result)
            pq::api().PQclear(m_result);
        m_result = nullptr;
        m_cells = nullptr;
    }

    bool nextResult()
    {
        for (;;) {
            dropResult();
            if (m_done)
                return false;
            // The rows of the batches, each batch followed by the result that ended it.
            if (m_batch.last) {
                m_result = std::exchange(m_batch.last, nullptr);
            } else if (nextBatch()) {
                if (m_batch.rows > 0) {
                    m_row = 0;
                    m_cells = m_batch.cells.data();
                    return true;
                }
                continue;
            } else {
                m_result = takeResult();
            }
            if (!m_result) {
                finish();
                return false;
            }
            const int status = pq::api().PQresultStatus(m_result);
            if (status == PGRES_SINGLE_TUPLE || status == pq::kTuplesChunk) {
                m_rows = pq::api().PQntuples(m_result);
                m_row = 0;
                if (m_rows > 0)
                    return true;
            } else if (status != PGRES_TUPLES_OK) {
                // A failure mid-result, a dropped connection among them.
                stopReader(); // the connection is asked below
                m_error = trimmedMessage(pq::api().PQresultErrorMessage(m_result));
                if (m_error.isEmpty())
                    m_error = trimmedMessage(pq::api().PQerrorMessage(m_conn));
                m_lost = connectionGone(m_conn, m_result);
                finish();
            }
        }
    }

    void finish()
    {
        m_done = true;
        stopReader();
        if (*m_active == this) {
            drainResults(m_conn);
            *m_active = nullptr;
        }
    }

    PGconn *m_conn;
    PGresult *m_result;
    PgCursor **m_active; // the connection's cursor that is still reading from the server
    std::deque<PGresult *> m_pending; // read from the connection, not reached yet
    std::vector<Oid> m_oids;
    int m_rows = 0;
    int m_row = -1; // in m_result, or in m_batch
    bool m_done = false;
    bool m_lost = false; // the connection broke
    QString m_error;

    // Once the result is past kRowsBeforeReader rows, the rest come from the reader, which
    // has the connection until stopReader().
    qint64 m_rowsRead = 0;
    bool m_readerStarted = false;
    std::unique_ptr<PgResultReader> m_reader;
    Batch m_batch;                                 // its rows are before m_kept's
    const PgResultReader::Cell *m_cells = nullptr; // the current row's, when in m_batch
    std::deque<Batch> m_kept;                      // the reader's, when it was stopped early
    PGcancel *m_cancel = nullptr; // made before the reader starts: PQcancel is thread-safe
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Texts as they come; reals, logicals and binary values in the form every source gives.
std::string_view PgCursor::text(int column)
{
    if (isNull(column))
        return {};
    const std::string_view raw = rawText(column);
    const char *value = raw.data();
    const size_t length = raw.size();
    std::string &out = textOf(column);
    switch (m_oids[size_t(column)]) {
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: {
        double number = 0;
        std::from_chars(value, value + length, number);
        data::realText(number, out);
        return out;
    }
    case kBoolOid:
        return value[0] == 't' ? std::string_view("1") : std::string_view("0");
    case kByteaOid: // \x and two hex digits a byte (bytea_output is hex)
        out.clear();
        for (size_t i = 2; i + 1 < length; i += 2)
            out += char(hexDigit(value[i]) * 16 + hexDigit(value[i + 1]));
        return out;
    default:
        return raw;
    }
}

class PgConnection final : public Connection
{
public:
    ClientKind client() const override { return ClientKind::Postgres; }
    explicit PgConnection(PGconn *conn) : m_conn(conn) { m_dialect = postgresCasingDialect(*this); }
    ~PgConnection() override { pq::api().PQfinish(m_conn); }
    Q_DISABLE_COPY_MOVE(PgConnection)

    const data::SqlDialect &dialect() const override
    {
        return m_dialect ? *m_dialect : data::postgresDialect();
    }

    std::unique_ptr<RowCursor> execute(const QString &sql, const QVariantList &binds,
                                       QString *error) override
    {
        if (m_active)
            m_active->readAhead();
        const Params params(binds);
        const std::string text = numberedPlaceholders(sql.toUtf8());
        if (!pq::api().PQsendQueryParams(m_conn, text.c_str(), params.count(), params.types.data(),
                                         params.values.data(), nullptr, nullptr, 0)) {
            *error = trimmedMessage(pq::api().PQerrorMessage(m_conn));
            return nullptr;
        }
        if (!pq::api().PQsetChunkedRowsMode || !pq::api().PQsetChunkedRowsMode(m_conn, kChunkRows))
            pq::api().PQsetSingleRowMode(m_conn);
        PGresult *first = pq::api().PQgetResult(m_conn);
        const int status = first ? int(pq::api().PQresultStatus(first)) : int(PGRES_FATAL_ERROR);
        if (status != PGRES_SINGLE_TUPLE && status != pq::kTuplesChunk &&
            status != PGRES_TUPLES_OK) {
            *error = trimmedMessage(first ? pq::api().PQresultErrorMessage(first)
                                          : pq::api().PQerrorMessage(m_conn));
            if (first)
                pq::api().PQclear(first);
            drainResults(m_conn);
            return nullptr;
        }
        return std::make_unique<PgCursor>(m_conn, first, &m_active);
    }

    // The tables and views that a statement finds by name alone (the search path's).
    std::optional<QStringList> tables(QString *error) override
    {
        return firstColumnTexts(QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c "
                                               "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                                               "AND pg_catalog.pg_table_is_visible(c.oid) "
                                               "AND c.relnamespace <> 'pg_catalog'::regnamespace "
                                               "AND c.relnamespace <> "
                                               "'information_schema'::regnamespace "
                                               "ORDER BY 1"),
                                error);
    }

    // Parsed, planned and described by the server; never run.
    std::optional<int> prepare(const QString &sql, const QVariantList &binds,
                               QString *error) override
    {
        if (m_active)
            m_active->readAhead();
        const Params params(binds);
        const std::string text = numberedPlaceholders(sql.toUtf8());
        PGresult *r =
            pq::api().PQprepare(m_conn, "", text.c_str(), params.count(), params.types.data());
        const bool prepared = r && pq::api().PQresultStatus(r) == PGRES_COMMAND_OK;
        if (r)
            pq::api().PQclear(r);
        PGresult *described = prepared ? pq::api().PQdescribePrepared(m_conn, "") : nullptr;
        if (!described || pq::api().PQresultStatus(described) != PGRES_COMMAND_OK) {
            *error = trimmedMessage(pq::api().PQerrorMessage(m_conn));
            if (described)
                pq::api().PQclear(described);
            return std::nullopt;
        }
        const int columns = pq::api().PQnfields(described);
        pq::api().PQclear(described);
        return columns;
    }

private:
    PGconn *m_conn;
    PgCursor *m_active = nullptr;
    std::unique_ptr<data::SqlDialect> m_dialect;
};

// The server and database a URI names, for messages: never its password.
QString serverName(const PQconninfoOption *options)
{
    QString host, port, database;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        const QString value = QString::fromUtf8(o->val ? o->val : "");
        if (qstrcmp(o->keyword, "host") == 0 ||
            (qstrcmp(o->keyword, "hostaddr") == 0 && host.isEmpty()))
            host = value;
        else if (qstrcmp(o->keyword, "port") == 0)
            port = value;
        else if (qstrcmp(o->keyword, "dbname") == 0)
            database = value;
    }
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return host + (port.isEmpty() ? QString() : u':' + port) + u'/' + database;
}

// What the URI holds, checked before any connection: nullopt with *error set when it is not a
// URI or holds a password; else the server's name for messages.
std::optional<QString> checkUri(const QByteArray &uri, QString *error)
{
    char *parseError = nullptr;
    PQconninfoOption *options = pq::api().PQconninfoParse(uri.constData(), &parseError);
    if (!options) {
        *error =
            QStringLiteral("The connection URI is not valid: %1").arg(trimmedMessage(parseError));
        if (parseError)
            pq::api().PQfreemem(parseError);
        return std::nullopt;
    }
    bool holdsPassword = false;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            holdsPassword = true;
    }
    const QString name = serverName(options);
    pq::api().PQconninfoFree(options);
    if (holdsPassword) {
        *error = QStringLiteral("The connection URI for %1 holds a password, which a stored "
                                "URI must not: give it as the password of the report's data "
                                "source instead, or in PostgreSQL's password file")
                     .arg(name);
        return std::nullopt;
    }
    return name;
}

} // namespace

bool isPostgresUri(const QString &dataSource)
{
    const QString text = dataSource.trimmed();
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

namespace {

// Connects with the keywords given (the last of a repeated one counts) and prepares the
// session; what: the database as messages name it.
std::unique_ptr<Connection> connectPostgres(std::vector<const char *> keys,
                                            std::vector<const char *> values, bool expandUri,
                                            const QString &what, QString *error)
{
    keys.insert(keys.end(), {"client_encoding", nullptr});
    values.insert(values.end(), {"UTF8", nullptr});
    PGconn *conn = pq::api().PQconnectdbParams(keys.data(), values.data(), expandUri ? 1 : 0);
    if (!conn || pq::api().PQstatus(conn) != CONNECTION_OK) {
        *error = QStringLiteral("Cannot open %1: %2")
                     .arg(what, conn ? trimmedMessage(pq::api().PQerrorMessage(conn))
                                     : QStringLiteral("out of memory"));
        if (conn)
            pq::api().PQfinish(conn);
        return nullptr;
    }
    // ISO dates, hexadecimal binary values, and no statement that changes the database.
    PGresult *set = pq::api().PQexec(conn, "SET DateStyle = ISO; SET bytea_output = hex; "
                                           "SET default_transaction_read_only = on");
    const bool ready = set && pq::api().PQresultStatus(set) == PGRES_COMMAND_OK;
    if (set)
        pq::api().PQclear(set);
    if (!ready) {
        *error = QStringLiteral("Cannot prepare the session on %1: %2")
                     .arg(what, trimmedMessage(pq::api().PQerrorMessage(conn)));
        pq::api().PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<PgConnection>(conn);
}

} // namespace

std::unique_ptr<Connection> openPostgres(const QString &uri, const QString &userName,
                                         const QString &password, QString *error)
{
    if (!pq::load(error))
        return nullptr;
    const QByteArray uriBytes = uri.trimmed().toUtf8();
    const auto name = checkUri(uriBytes, error);
    if (!name)
        return nullptr;
    // Keywords before the URI are defaults it may override.
    QByteArray userBytes = userName.toUtf8();
    QByteArray passwordBytes = password.toUtf8();
    std::vector<const char *> keys{"connect_timeout"};
    std::vector<const char *> values{"10"}; // seconds, a host that does not answer
    if (!userBytes.isEmpty()) {
        keys.push_back("user");
        values.push_back(userBytes.constData());
    }
    if (!passwordBytes.isEmpty()) {
        keys.push_back("password");
        values.push_back(passwordBytes.constData());
    }
    keys.push_back("dbname");
    values.push_back(uriBytes.constData());
    auto connection = connectPostgres(std::move(keys), std::move(values), true,
                                      u"the PostgreSQL database " + *name, error);
    passwordBytes.fill('\0');
    return connection;
}

std::unique_ptr<Connection> openPostgresDsn(const NativeDsn &dsn, const QString &dsnName,
                                            const QString &userName, const QString &password,
                                            QString *error)
{
    if (!pq::load(error))
        return nullptr;
    // As the ODBC driver does: the item's user name and password, where given, over the DSN's.
    const QByteArray host = dsn.host.toUtf8(), port = dsn.port.toUtf8();
    const QByteArray database = dsn.database.toUtf8(), sslMode = dsn.sslMode.toUtf8();
    const QByteArray user = (userName.isEmpty() ? dsn.user : userName).toUtf8();
    QByteArray secret = (password.isEmpty() ? dsn.password : password).toUtf8();
    std::vector<const char *> keys{"connect_timeout"};
    std::vector<const char *> values{"10"};
    const std::pair<const char *, const QByteArray *> settings[] = {
        {"host", &host}, {"port", &port},       {"dbname", &database},
        {"user", &user}, {"password", &secret}, {"sslmode", &sslMode}};
    for (const auto &[key, value] : settings) {
        if (value->isEmpty())
            continue;
        keys.push_back(key);
        values.push_back(value->constData());
    }
    auto connection = connectPostgres(std::move(keys), std::move(values), false,
                                      u"the ODBC data source " + dsnName, error);
    secret.fill('\0');
    return connection;
}

} // namespace orv::engine
