#pragma once

#include <QString>
#include <QStringList>

namespace orv {

// Puts `FileSpec` at the top of the recent-files list. An entry equal to it (letter case
// ignored) moves up; a new entry pushes the others down, dropping the last one only when
// the list already holds 8 or more.
void UpdateFileListArray(QStringList &recentFiles, const QString &FileSpec);

inline constexpr int kRecentFilesFromUse = 8;

// The text of a recent-files menu entry (without "&k "): the file name alone when the path
// lies under `reportSetPath` (letter case ignored, the setting trimmed), else the path
// shortened to 30 characters.
QString recentFileText(const QString &path, const QString &reportSetPath);
// "&k text".
QString recentFileCaption(int k, const QString &path, const QString &reportSetPath);

} // namespace orv
