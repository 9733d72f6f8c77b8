/*
 * Wires the File Settings, About and help actions of the main window. File Settings and About run
 * modal dialogs inside runGuarded. Contents, Search and per-page help share one HelpWindow, made
 * on first use and held through a shared QPointer, and report a window that cannot open through
 * the Prompter. An application-wide key filter turns a bare F1 into the page for the active
 * window, and the main window's closeAccepted closes the help window.
 */
#include "helpdialogs.h"

#include "failure.h"
#include "filesettingslogic.h"
#include "frmabout.h"
#include "frmfilesettings.h"
#include "frmorvanta.h"
#include "helptopics.h"
#include "helpwindow.h"
#include "prompter.h"
#include "windowlogic.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStandardPaths>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

class HelpKeyFilter final : public QObject
{
public:
    HelpKeyFilter(std::function<void(const QString &)> showPage, QObject *parent)
        : QObject(parent), m_showPage(std::move(showPage))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only F1 with no modifier is taken; Shift+F1 and every other event pass on.
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent *>(event)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        const QString page = helpPageForActiveWindow();
        // With no page for the active window, F1 passes on untouched to its usual receiver.
        if (page.isEmpty())
            return QObject::eventFilter(watched, event);
        m_showPage(page);
        // Returning true consumes the key press, so no widget sees this F1.
        return true;
    }

private:
    std::function<void(const QString &)> m_showPage;
};

} // namespace

void registerHelpDialogs(FrmOrvanta &window, AppSettings &settings, ReportSet &set,
                         Prompter &prompter, RuntimeAccess &access)
{
    window.actions().setHandler(
        ActionId::OptionsFileSettings, [&window, &settings, &set, &prompter, &access] {
            runGuarded(prompter, [&] {
                FileSettingsLogic logic(settings, set, access, window.selection(), prompter);
                // The check asks the main window's logic each time it is called, not once at
                // setup.
                logic.runInProgress = [&window] { return window.logic().RunInProgress(); };
                FrmFileSettings dialog(FileSettingsLogic::load(settings), logic, &window);
                dialog.adjustSize();
                FrmOrvanta::CenterForm(&dialog);
                dialog.exec();
            });
        });

    window.actions().setHandler(ActionId::HelpAbout, [&window, &prompter] {
        runGuarded(prompter, [&] {
            FrmAbout dialog(prompter, &window);
            dialog.exec();
        });
    });

    // The help window, made when first asked for; a missing manual shows nothing, a help
    // window that cannot open says why.
    auto help = std::make_shared<QPointer<HelpWindow>>();
    // The QPointer turns null once the help window is destroyed, so a later request makes a new
    // one; the shared_ptr lets every handler copy see the same pointer.
    auto helpWindow = [&window, help]() -> HelpWindow & {
        if (!*help) {
            const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            *help = new HelpWindow(defaultManualPath(), cache, &window);
        }
        return **help;
    };
    auto told = [&prompter](HelpWindow &shown) {
        // A missing manual with an empty failure text shows nothing; a message appears only when
        // there is a failure to report.
        if (!shown.hasManual() && !shown.failure().isEmpty())
            prompter.inform(u"Help cannot open: "_s + shown.failure(), PromptIcon::Exclamation);
    };
    window.actions().setHandler(ActionId::HelpContents, [helpWindow, told] {
        HelpWindow &shown = helpWindow();
        shown.showContents();
        told(shown);
    });
    window.actions().setHandler(ActionId::HelpSearch, [helpWindow, told] {
        HelpWindow &shown = helpWindow();
        shown.showSearch();
        told(shown);
    });
    auto showPage = [helpWindow, told](const QString &page) {
        HelpWindow &shown = helpWindow();
        shown.showPage(page);
        told(shown);
    };
    window.setHelpHandler(showPage);
    // F1 opens the page of the window it was pressed in, dialogs included.
    auto *f1 = new HelpKeyFilter(std::move(showPage), &window);
    // Installed on the application, the filter sees key presses in every window, dialogs included;
    // it is owned by the main window.
    qApp->installEventFilter(f1);
    QObject::connect(&window, &FrmOrvanta::closeAccepted, &window, [help] {
        // The help window may already be gone, in which case there is nothing to close.
        if (*help)
            (*help)->close();
    });
}

} // namespace orv
