#pragma once

#include <QString>
#include <QStringList>

namespace orv::engine {

// Messages go back through the caller's fixed buffers, which cut them at the end. The
// program gives execRuntime 200 bytes and getErrorInfo 80, each with room for the zero.
inline constexpr int kRunMessageBytes = 199;
inline constexpr int kErrorInfoBytes = 79;

// pattern with %1, %2 ... replaced by paths, in at most maxBytes bytes of UTF-8: the
// longest paths are shortened in the middle ("/home/.../out.csv") so that file names and
// the words around them survive the cut. A message that cannot fit even so is returned
// with its paths at their shortest.
QString fitPaths(const QString &pattern, const QStringList &paths, int maxBytes);

} // namespace orv::engine
