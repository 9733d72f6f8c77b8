#pragma once

namespace orv {

struct AppSettings;
class FrmOrvanta;
class Prompter;
class ReportSet;
class RuntimeAccess;

// Wires Options -> File Settings, the Help menu (Contents, Search, About) and the Help
// button of the Open dialog to the main window. The help window is made on first use and
// closes when the program's closing checks have passed.
void registerHelpDialogs(FrmOrvanta &window, AppSettings &settings, ReportSet &set,
                         Prompter &prompter, RuntimeAccess &access);

} // namespace orv
