/*
 * Decides how a report's data source is opened: a name that resolves to an existing file, or ends
 * in a SQLite suffix, opens as a SQLite file; anything else goes to ODBC as a data source name
 * after a length and character check. Also quotes table names for the SQL the connections run and
 * reads a table's column names from a query that returns no rows.
 */
#include "datasource.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlext.h>

namespace orv::engine {

// Each dot-separated part is quoted on its own, with embedded double quotes doubled: dbo.my"t
// becomes "dbo"."my""t".
QString quoteTableName(const QString &table)
{
    QStringList parts;
    for (const QString &part : table.split(u'.')) {
        QString quoted = part;
        quoted.replace(u'"', QStringLiteral("\"\""));
        parts << QString(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return parts.join(u'.');
}

std::optional<QStringList> Connection::tableColumns(const QString &table, QString *error)
{
    // WHERE 1=0 returns no rows, but the cursor still reports the result's columns, so the names
    // come without reading data.
    auto cursor = execute(QStringLiteral("SELECT * FROM ") + quoteTableName(table)
                              + QStringLiteral(" WHERE 1=0"),
                          {}, error);
    if (!cursor)
        return std::nullopt;
    QStringList names;
    for (int c = 0; c < cursor->columnCount(); ++c)
        names << cursor->columnName(c);
    return names;
}

std::optional<QString> sqliteFileFor(const QString &dataSource, const QString &baseDir)
{
    const QString text = dataSource.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A relative name is resolved against baseDir: data/sales.db under /reports gives
    // /reports/data/sales.db.
    const QString path = QDir::isAbsolutePath(text) ? QDir::cleanPath(text)
                                                    : QDir(baseDir).absoluteFilePath(text);
    const QFileInfo info(path);
    if (info.isFile())
        return QDir::cleanPath(path);
    // A name that is not yet a file still counts as SQLite when its suffix says so, compared
    // without letter case.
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
    // The SQLite test comes first, so a path that sqliteFileFor accepts is not held to the
    // character check below.
    if (const auto file = sqliteFileFor(text, baseDir)) {
        result.connection = openSqlite(*file, &result.error);
    } else if (text.size() > SQL_MAX_DSN_LENGTH
               || text.contains(QRegularExpression(QStringLiteral("[\\[\\]{}(),;?*=!@\\\\]")))) {
        // Characters that no data source name may hold.
        result.error = QStringLiteral("%1 is not a valid data source name").arg(text);
    } else {
        result.connection = openOdbc(text, userName, password, &result.error);
    }
    // Any copy of the password inside a connection's error text is masked before the message is
    // returned.
    if (!password.isEmpty())
        result.error.replace(password, QStringLiteral("***"));
    return result;
}

} // namespace orv::engine
