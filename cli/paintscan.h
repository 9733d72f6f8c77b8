#pragma once

#include <QString>

namespace orv::cli {

// Whether running the set at `path` may paint (print, PDF, preview): true unless the file is
// a set of the current format whose every item writes text, CSV, DBF, merge data, RTF or a
// worksheet. Painting needs a QGuiApplication, whose font configuration costs more than a
// small export; everything else runs with a QCoreApplication. A file that cannot be read
// needs none. Reads the file's lines only, before any application exists.
bool setMayPaint(const QString &path);

} // namespace orv::cli
