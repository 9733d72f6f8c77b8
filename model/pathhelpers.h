#pragma once

#include <QString>

namespace orv {

// Path helpers of the set files. "/" plays the part of the folder separator.

bool FileExists(const QString &path); // a file (not a folder) of that path exists
bool PathExists(const QString &path); // a file or a folder of that path exists

struct SplitPathResult
{
    QString folder;    // before the last "/", without it
    QString baseName;  // the name up to its first "."
    QString extension; // after that first ".", trimmed
};
SplitPathResult SplitPath(const QString &path);

// The name with its extension; "name." for a name without a dot; the path unchanged when
// it holds no "/".
QString GetFileTitle(const QString &path);

// The path cut to fewer than `limit` characters as "abc..." plus the longest fitting tail
// that starts at a "/" (see the .cpp for the exact rule).
QString ShortenPath(const QString &path, int limit);

// Puts `source` in place of `target` atomically (rename in the target's folder).
// 0 done; 1 the target could not be replaced and nothing changed (held by another
// process, no permission); -1 the content could not be put in place after the target was
// touched. On 1 the source stays where it was.
int ReplaceFile(const QString &source, const QString &target);

// Whether another process holds a lock that forbids writing `path` (an F_WRLCK test fails).
bool isLockedByOther(const QString &path);

} // namespace orv
