#pragma once

#include <QCoreApplication>
#include <memory>

namespace orv::cli {

// The runner's application object. A run that may paint (print, PDF, preview) needs a
// QGuiApplication; the runner does not link Qt Gui (loading it costs more than a small export
// takes), so that one is made by libttrpt-gui.so beside the runtime the run will load, the
// module that paints. When that module cannot be loaded, a QCoreApplication: the runtime
// cannot load it either, and each item that paints fails saying why.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv, bool mayPaint);

} // namespace orv::cli
