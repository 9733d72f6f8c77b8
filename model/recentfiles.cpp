/*
 * Keeps the recent-files list in most-recent-first order and builds the text shown for each entry
 * in the recent-files menu.
 */
#include "recentfiles.h"

#include "pathhelpers.h"

namespace orv {

void UpdateFileListArray(QStringList &recentFiles, const QString &FileSpec)
{
    qsizetype old = -1;
    for (qsizetype i = 0; i < recentFiles.size(); ++i) {
        if (recentFiles.at(i).compare(FileSpec, Qt::CaseInsensitive) == 0) {
            old = i;
            break;
        }
    }
    if (old >= 0) {
        recentFiles.removeAt(old);
    } else if (recentFiles.size() >= kRecentFilesFromUse) {
        recentFiles.removeLast();
    }
    recentFiles.prepend(FileSpec);
}

QString recentFileText(const QString &path, const QString &reportSetPath)
{
    if (path.startsWith(reportSetPath.trimmed(), Qt::CaseInsensitive)) {
        const SplitPathResult parts = SplitPath(path);
        return parts.baseName + u'.' + parts.extension;
    }
    return ShortenPath(path, 30);
}

QString recentFileCaption(int k, const QString &path, const QString &reportSetPath)
{
    // The leading '&' makes the number the menu entry's keyboard accelerator.
    return u'&' + QString::number(k) + u' ' + recentFileText(path, reportSetPath);
}

} // namespace orv
