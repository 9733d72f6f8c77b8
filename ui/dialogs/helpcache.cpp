#include "helpcache.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace orv {

int RemoveOlderHelpCaches(const QString &cacheDir, const QDateTime &manualTime)
{
    static const QRegularExpression name(u"^help-([0-9a-f]+)-[0-9a-f]+$"_s);
    const qint64 current = manualTime.toSecsSinceEpoch();
    int removed = 0;
    const QDir dir(cacheDir);
    // Links are never followed: only the cache's own folders go.
    for (const QString &entry :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = name.match(entry);
        bool ok = false;
        const qint64 time = match.hasMatch() ? match.captured(1).toLongLong(&ok, 16) : 0;
        if (!ok || time >= current)
            continue;
        if (QDir(dir.filePath(entry)).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace orv
