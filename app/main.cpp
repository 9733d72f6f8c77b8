// orvanta: the desktop program. The whole command line is the path of a set to open.

#include "appsettings.h"
#include "framestyle.h"
#include "frmorvanta.h"
#include "frmsplash.h"
#include "loadedruntime.h"
#include "logpurgehook.h"
#include "mainwindowload.h"
#include "qtprompter.h"
#include "reportdesign.h"
#include "session.h"
#include "toolicons.h"

#include <QApplication>
#include <QSettings>
#include <memory>

using namespace orv;

namespace {

std::unique_ptr<RuntimeApi> loadRuntime()
{
    auto runtime = std::make_unique<LoadedRuntime>();
    if (!runtime->load()) {
        qWarning("orvanta: %s", qPrintable(runtime->errorString()));
        return nullptr;
    }
    return runtime;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvantaS32"));
    // The installed desktop entry's name: Wayland compositors match the window to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    // Every window and dialog without an icon of its own shows the program's.
    QApplication::setWindowIcon(toolIcon(ToolIcon::Program));
    QApplication::setStyle(new FrameStyle);
    // The program ends when the main window has closed and the settings are saved, not
    // when the splash goes.
    QApplication::setQuitOnLastWindowClosed(false);

    QtPrompter prompter;
    const std::unique_ptr<QSettings> store = AppSettings::openStore();
    Session session(*store, prompter);
    std::unique_ptr<FrmOrvanta> window;
    const QString commandLine = commandLinePath(QApplication::arguments().mid(1));

    FrmSplash splash;
    splash.show();
    QApplication::processEvents();
    splash.setCursor(Qt::WaitCursor);

    QObject::connect(&splash, &FrmSplash::finished, &app, [&] {
        if (!session.start(loadRuntime)) {
            QApplication::exit(1);
            return;
        }
        // Before the command line's set opens: opening may purge its log first.
        attachLogPurge(session.set, true);
        window =
            loadMainWindow(session.set, session.settings, prompter, *session.access(), commandLine);
        prompter.setParent(window.get());
        // The designer is a routine of our runtime only; another runtime has none, and the
        // command then says so.
        if (auto *loaded = dynamic_cast<LoadedRuntime *>(session.runtime())) {
            window->reportDesign().setDesigner(
                [loaded](const QString &library, const QString &report,
                         const ReportDesignCommand::Renamed &renamed, QString *error) {
                    return loaded->designReport(library, report, renamed, error);
                });
            // The designer that the runtime's report chooser opens renames reports too; the
            // set follows them once the chooser has closed.
            loaded->setReportRenamedCallback(
                [design = &window->reportDesign()](const QString &library, const QString &oldName,
                                                   const QString &newName) {
                    design->holdRename({library, oldName, newName});
                });
        }
        QObject::connect(window.get(), &FrmOrvanta::closeAccepted, &app, [&] {
            session.SaveSettingsAndEnd(window->windowStateCode());
            QApplication::exit(0);
        });
        window->show();
    });

    const int code = QApplication::exec();
    if (window)
        session.set.setView(nullptr);
    if (auto *loaded = dynamic_cast<LoadedRuntime *>(session.runtime()))
        loaded->setReportRenamedCallback({});
    return code;
}
