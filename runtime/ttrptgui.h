#pragma once

// libttrpt-gui.so, beside libttrpt.so, holds what the runtime needs of Qt Gui: its printed
// destinations and its windows. Besides the runtime's own entry it exports one routine for a
// program without widgets whose run may paint (orvanta-run): it makes the QGuiApplication,
// so that such a program need not link Qt Gui itself and pays for loading it only when it
// paints.

class QCoreApplication;

namespace orv {

inline constexpr char kGuiModuleFile[] = "libttrpt-gui.so";
inline constexpr char kGuiApplicationEntry[] = "orvantaGuiApplication";
// A new QGuiApplication over argc and argv, which must outlive it (as for its constructor).
using GuiApplicationEntry = QCoreApplication *(*)(int *argc, char **argv);

} // namespace orv
