/*
 * Helpers shared by every Connection, and the choice of client library for a data source text. A
 * Connection caches two things: the catalog's table list, read on the first catalogName call, and
 * each table's columns keyed by the catalog spelling, which tableColumns gets from an empty SELECT
 * through execute and quoteTable. openDataSource tries the URIs, then a SQLite file, then a check
 * of the DSN's characters, then a DSN mapped to a native client, and otherwise falls back to ODBC.
 * The password helpers scrub whatever error text results.
 */
#include "datasource.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlext.h>

namespace orv::engine {

QString quoteTableName(const QString &table)
{
    QStringList parts;
    // Each part's double quotes are doubled before the part is wrapped, so sales.my"t becomes
    // "sales"."my""t".
    for (const QString &part : table.split(u'.')) {
        QString quoted = part;
        quoted.replace(u'"', QStringLiteral("\"\""));
        parts << QString(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return parts.join(u'.');
}

QString Connection::quoteTable(const QString &table) const
{
    QStringList parts;
    // This is the same split as quoteTableName, but the dialect decides how each part is quoted.
    for (const QString &part : table.split(u'.'))
        parts << dialect().quoteIdentifier(part);
    return parts.join(u'.');
}

QString Connection::catalogName(const QString &table)
{
    // A failed catalog read is stored as an empty list and never retried, so every later name
    // comes back unchanged on this connection.
    if (!m_tables) {
        QString ignored;
        m_tables = tables(&ignored).value_or(QStringList());
    }
    if (m_tables->contains(table))
        return table;
    QString found;
    for (const QString &name : std::as_const(*m_tables)) {
        if (name.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // A second case-insensitive match makes the name ambiguous, so the caller's spelling is
        // returned and the server decides.
        if (!found.isEmpty())
            return table; // two spellings: only the exact one would do
        found = name;
    }
    return found.isEmpty() ? table : found;
}

const TableColumns *Connection::tableColumns(const QString &table, QString *error)
{
    const QString name = catalogName(table);
    if (const auto cached = m_columns.constFind(name); cached != m_columns.constEnd())
        return &*cached;
    // The columns of a statement's result are the table's columns as the catalog spells
    // them, on every source, and no driver's catalog call is needed.
    auto cursor =
        execute(QStringLiteral("SELECT * FROM ") + quoteTable(name) + QStringLiteral(" WHERE 1=0"),
                {}, error);
    // Failures are not cached, so a later call for the same table tries again.
    if (!cursor)
        return nullptr;
    TableColumns columns;
    for (int c = 0; c < cursor->columnCount(); ++c) {
        columns.names << cursor->columnName(c);
        if (cursor->declaredType(c) == DeclaredType::Text)
            columns.text.insert(columns.names.constLast());
        if (cursor->neverNull(c))
            columns.notNull.insert(columns.names.constLast());
    }
    // The entry is cached under the catalog spelling, so Orders and ORDERS that resolve to one
    // table share one entry.
    return &*m_columns.insert(name, columns);
}

std::optional<QStringList> Connection::firstColumnTexts(const QString &sql, QString *error)
{
    const auto cursor = execute(sql, {}, error);
    if (!cursor)
        return std::nullopt;
    QStringList texts;
    // text(0) is copied before next() runs, since its view is only valid until then; a null value
    // becomes an empty string.
    while (cursor->next()) {
        const auto t = cursor->text(0);
        texts << QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    // next() returns false both at the end and on a failure; only a non-empty error() tells them
    // apart.
    if (!cursor->error().isEmpty()) {
        *error = cursor->error();
        return std::nullopt;
    }
    return texts;
}

std::unique_ptr<data::SqlDialect> postgresCasingDialect(Connection &connection)
{
    QString error;
    const auto names = connection.firstColumnTexts(data::postgresCasingQuery(), &error);
    // A failed query and an empty result both mean no casing dialect, and the error text is
    // dropped.
    if (!names || names->isEmpty())
        return nullptr;
    return data::postgresDialectCasing(names->front());
}

std::optional<QString> sqliteFileFor(const QString &dataSource, const QString &baseDir)
{
    const QString text = dataSource.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString path =
        QDir::isAbsolutePath(text) ? QDir::cleanPath(text) : QDir(baseDir).absoluteFilePath(text);
    const QFileInfo info(path);
    // An existing file is taken whatever its name; the suffix test below also accepts a file that
    // does not exist yet, such as reports/new.DB, which is lowercased to match.
    if (info.isFile())
        return QDir::cleanPath(path);
    const QString lower = text.toLower();
    for (const char *suffix : {".sqlite", ".sqlite3", ".db"}) {
        if (lower.endsWith(QLatin1String(suffix)))
            return QDir::cleanPath(path);
    }
    return std::nullopt;
}

OpenResult openDataSource(const QString &dataSource, const QString &baseDir,
                          const QString &userName, const QString &password)
{
    OpenResult result;
    const QString text = dataSource.trimmed();
    if (text.isEmpty()) {
        result.error = QStringLiteral("The report names no data source");
        return result;
    }
    // The order matters: URIs are recognised before a text is tried as a file, and the character
    // check rejects a text before it is looked up as a DSN in the ODBC files.
    if (isPostgresUri(text)) {
        result.connection = openPostgres(text, userName, password, &result.error);
    } else if (isMariadbUri(text)) {
        result.connection = openMariadb(text, userName, password, &result.error);
    } else if (const auto file = sqliteFileFor(text, baseDir)) {
        result.connection = openSqlite(*file, &result.error);
    } else if (text.size() > SQL_MAX_DSN_LENGTH ||
               text.contains(QRegularExpression(QStringLiteral("[\\[\\]{}(),;?*=!@\\\\]")))) {
        // Characters that no data source name may hold.
        result.error = QStringLiteral("%1 is not a valid data source name").arg(text);
    } else if (const auto native = nativeDsnFromFiles(text)) {
        result.connection = native->server == NativeDsn::Server::Postgres
                                ? openPostgresDsn(*native, text, userName, password, &result.error)
                                : openMariadbDsn(*native, text, userName, password, &result.error);
        // The DSN's stored password is used when the item gives none, so it is masked here; the
        // given password is masked next.
        result.error = maskPassword(result.error, native->password);
    } else {
        result.connection = openOdbc(text, userName, password, &result.error);
    }
    result.error = maskPassword(result.error, password);
    return result;
}

namespace {

bool wordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Where the next whole occurrence of password in text starts, from `from` on; -1: none.
qsizetype nextWhole(const QString &text, const QString &password, qsizetype from)
{
    // A password that starts or ends with a word character must not touch another one
    // there; one that starts or ends with a sign is whole wherever it stands.
    const bool wordStart = wordCharacter(password.front());
    // The password must not be empty, because front() and back() are read; holdsPassword and
    // maskPassword check that before calling. For example, with pass1 in "xpass1 pass1", the match
    // at 1 follows x and is skipped, and the one at 7 follows a space and is returned.
    const bool wordEnd = wordCharacter(password.back());
    for (qsizetype at = text.indexOf(password, from); at >= 0;
         at = text.indexOf(password, at + 1)) {
        const qsizetype end = at + password.size();
        const bool openBefore = !wordStart || at == 0 || !wordCharacter(text.at(at - 1));
        const bool openAfter = !wordEnd || end == text.size() || !wordCharacter(text.at(end));
        if (openBefore && openAfter)
            return at;
    }
    return -1;
}

} // namespace

bool holdsPassword(const QString &text, const QString &password)
{
    return !password.isEmpty() && nextWhole(text, password, 0) >= 0;
}

QString maskPassword(QString text, const QString &password)
{
    constexpr qsizetype kShortestMasked = 4;
    if (password.size() < kShortestMasked)
        return text;
    static const QString mask = QStringLiteral("***");
    // The next search starts after the inserted mask, so the *** is never scanned again: masking
    // secret in "a secret b secret" gives "a *** b secret", and the search then finds the second
    // one at 8.
    for (qsizetype at = nextWhole(text, password, 0); at >= 0;
         at = nextWhole(text, password, at + mask.size())) {
        text.replace(at, password.size(), mask);
    }
    return text;
}

QString odbcLoginError(const QString &dsn, const QStringList &driverMessages,
                       const QString &password)
{
    QStringList shown;
    // A matching message is dropped whole instead of masked, so no part of an echoed login string
    // remains; an empty password keeps every message.
    for (const QString &message : driverMessages) {
        shown << (holdsPassword(message, password)
                      ? QStringLiteral("(a driver message that repeats the password is left out)")
                      : message);
    }
    // When there are no driver messages at all, the text names a generic ODBC error.
    return QStringLiteral("Cannot open the ODBC data source %1: %2")
        .arg(dsn, shown.isEmpty() ? QStringLiteral("ODBC error") : shown.join(u"; "));
}

} // namespace orv::engine
