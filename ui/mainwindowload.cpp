/*
 * Creates the main window and wires it in a fixed order. The dialogs are registered, and the set
 * is attached to the window logic as its view before the empty set is created and any command-line
 * set is opened.
 */
#include "mainwindowload.h"

#include "appsettings.h"
#include "frmorvanta.h"
#include "helpdialogs.h"
#include "itemdialogs.h"
#include "pathhelpers.h"
#include "prompter.h"
#include "querydialogs.h"
#include "reportset.h"
#include "setdialogs.h"
#include "windowlogic.h"

namespace orv {

std::unique_ptr<FrmOrvanta> loadMainWindow(ReportSet &set, AppSettings &settings,
                                           Prompter &prompter, RuntimeAccess &access,
                                           const QString &commandLine)
{
    auto window = std::make_unique<FrmOrvanta>(set, settings, prompter, access);
    WindowLogic &logic = window->logic();
    registerItemDialogs(*window, access);
    registerSetDialogs(*window, set, prompter);
    // This must come before NewSet and OpenReportSet so that their updates reach the window.
    set.setView(&logic);
    registerQueryDialogs(*window, access);
    registerHelpDialogs(*window, settings, set, prompter, access);
    logic.UpdateFileListMenu();
    set.NewSet();
    FrmOrvanta::CenterForm(window.get());
    // An empty command line opens nothing.
    if (!commandLine.isEmpty() && !set.OpenReportSet(commandLine, GetFileTitle(commandLine)))
        prompter.inform(QStringLiteral("Error in command line."));
    window->AdjustToolTipLabels();
    window->applyWindowStateCode(settings.WindowState);
    return window;
}

} // namespace orv
