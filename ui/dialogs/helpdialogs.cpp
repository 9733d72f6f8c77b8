#include "helpdialogs.h"

#include "failure.h"
#include "filesettingslogic.h"
#include "frmabout.h"
#include "frmfilesettings.h"
#include "frmorvanta.h"
#include "helpwindow.h"
#include "prompter.h"
#include "windowlogic.h"

#include <QAction>
#include <QPointer>
#include <QStandardPaths>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

void onAction(FrmOrvanta &window, const char *name, std::function<void()> command)
{
    if (auto *action = window.findChild<QAction *>(QLatin1String(name)))
        QObject::connect(action, &QAction::triggered, &window, std::move(command));
}

} // namespace

void RegisterHelpDialogs(FrmOrvanta &window, AppSettings &settings, ReportSet &set,
                         Prompter &prompter, RuntimeAccess &access)
{
    onAction(window, "mnuOptionsFileSettings", [&window, &settings, &set, &prompter, &access] {
        runGuarded(prompter, [&] {
            FileSettingsLogic logic(settings, set, access, window.selection(), prompter);
            logic.runInProgress = [&window] { return window.logic().RunInProgress(); };
            FrmFileSettings dialog(FileSettingsLogic::load(settings), logic, &window);
            dialog.adjustSize();
            FrmOrvanta::CenterForm(&dialog);
            dialog.exec();
        });
    });

    onAction(window, "mnuHelpAbout", [&window, &prompter] {
        runGuarded(prompter, [&] {
            FrmAbout dialog(prompter, &window);
            dialog.exec();
        });
    });

    // The help window, made when first asked for; a missing manual shows nothing.
    auto help = std::make_shared<QPointer<HelpWindow>>();
    auto helpWindow = [&window, help]() -> HelpWindow & {
        if (!*help) {
            const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            *help = new HelpWindow(DefaultManualPath(), cache, &window);
        }
        return **help;
    };
    onAction(window, "mnuHelpContents", [helpWindow] { helpWindow().showContents(); });
    onAction(window, "mnuHelpSearch", [helpWindow] { helpWindow().showSearch(); });
    window.setHelpHandler([helpWindow](const QString &page) { helpWindow().showPage(page); });
    QObject::connect(&window, &FrmOrvanta::closeAccepted, &window, [help] {
        if (*help)
            (*help)->close();
    });
}

} // namespace orv
