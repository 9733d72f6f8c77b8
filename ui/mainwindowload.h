#pragma once

#include <QString>
#include <memory>

namespace orv {

struct AppSettings;
class FrmOrvanta;
class Prompter;
class ReportSet;
class RuntimeAccess;

// The main window's load once the settings are read and the runtime instance exists: the
// window over the set, the recent-files menu, an empty untitled set, the window centred,
// the set named on the command line opened ("Error in command line." when that fails),
// the hints laid on their controls and the stored window state (never minimised). The
// window is returned unshown.
std::unique_ptr<FrmOrvanta> loadMainWindow(ReportSet &set, AppSettings &settings,
                                           Prompter &prompter, RuntimeAccess &access,
                                           const QString &commandLine);

} // namespace orv
