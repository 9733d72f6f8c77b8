// orvanta-screenshots: the pictures of the user manual, taken from the real program. It
// builds the main window over a copy of the demo set with the real runtime, opens each
// dialog the way a user does (menu entry, indicator box, button), grabs it offscreen and
// writes one PNG per picture. Run by the build's `manual` target; never edit the PNGs.
//   orvanta-screenshots OUTDIR DEMODIR          the main window and every dialog
//   orvanta-screenshots --help-window OUTDIR QCH  the help window over a built manual
#include "appsettings.h"
#include "framestyle.h"
#include "frmorvanta.h"
#include "helpwindow.h"
#include "loadedruntime.h"
#include "mainwindowload.h"
#include "prompter.h"
#include "session.h"
#include "setfileprompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

using namespace orv;
using namespace Qt::StringLiterals;

namespace {

// Nothing may wait for a person: every question gets its default answer, and is reported.
class PrintingPrompter final : public SetFilePrompter
{
public:
    PromptAnswer ask(const Prompt &prompt) override
    {
        std::fprintf(stderr, "orvanta-screenshots: message: %s\n", qPrintable(prompt.text));
        return prompt.defaultAnswer;
    }
};

bool save(const QPixmap &picture, const QString &path)
{
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "orvanta-screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Runs `open`, which shows a modal dialog, grabs that dialog once it is up and closes it.
bool grabModal(const QString &path, const std::function<void()> &open)
{
    bool saved = false;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (++ticks > 250) // 5 s: the dialog never came
                poll.stop();
            return;
        }
        poll.stop();
        seen = true;
        // Let the dialog lay itself out and paint before the picture is taken.
        QTest::qWait(100);
        saved = save(modal->grab(), path);
        modal->close();
    });
    poll.start();
    open();
    // The dialog has closed (or never opened): the poll may still be waiting.
    while (poll.isActive())
        QTest::qWait(20);
    if (!seen)
        std::fprintf(stderr, "orvanta-screenshots: no dialog opened for %s\n", qPrintable(path));
    return saved;
}

int helpWindowShot(const QString &outDir, const QString &manual)
{
    QTemporaryDir cache;
    HelpWindow help(manual, cache.path());
    if (!help.hasManual()) {
        std::fprintf(stderr, "orvanta-screenshots: no manual in %s\n", qPrintable(manual));
        return 1;
    }
    help.showContents();
    // The contents tree is built by a thread of the help engine.
    if (!QTest::qWaitFor([&] { return help.engine()->contentModel()->rowCount() > 0; }, 5000)) {
        std::fprintf(stderr, "orvanta-screenshots: the manual's contents did not load\n");
        return 1;
    }
    help.engine()->contentWidget()->expandAll();
    QTest::qWait(300);
    return save(help.grab(), QDir(outDir).filePath(u"help.png"_s)) ? 0 : 1;
}

// The demo copied to a folder of its own, its paths made relative, so that the pictures
// show "demo.toml" and not the folder the build happens in.
bool copyDemo(const QTemporaryDir &work, const QString &demoDir)
{
    const QDir demo(demoDir);
    for (const char *name : {"demo.toml", "demo.sqlite"}) {
        if (!QFile::copy(demo.filePath(QLatin1String(name)), work.filePath(QLatin1String(name)))) {
            std::fprintf(stderr, "orvanta-screenshots: %s missing in %s\n", name,
                         qPrintable(demoDir));
            return false;
        }
    }
    QFile in(demo.filePath(u"demo.ovs"_s));
    QFile out(work.filePath(u"demo.ovs"_s));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray set = in.readAll();
    set.replace((demo.absolutePath() + u'/').toUtf8(), QByteArray());
    out.write(set);
    out.close();
    QDir(work.path()).mkpath(u"output"_s);
    return true;
}

// Opens each dialog as a user does and takes its picture; false when any is missing.
bool dialogShots(FrmOrvanta &window, Session &session, const QDir &dir)
{
    auto action = [&window](const char *name) {
        return [&window, name] {
            if (auto *a = window.findChild<QAction *>(QLatin1String(name)))
                a->trigger();
        };
    };
    auto click = [&window](const char *name) {
        return [&window, name] {
            if (auto *w = window.findChild<QWidget *>(QLatin1String(name)))
                QTest::mouseClick(w, Qt::LeftButton);
        };
    };
    const struct
    {
        const char *picture;
        std::function<void()> open;
    } shots[] = {
        {"data-source", click("chkDataSource")},
        {"query", click("chkQueries")},
        {"destination", click("chkOutput")},
        {"page-settings", click("chkPageSettings")},
        {"parameters", click("chkParameters")},
        {"master-table", click("chkMasterInfo")},
        {"joins", click("chkJoins")},
        {"instructions", action("mnuViewInstructions")},
        {"timer", click("cmdTimer")},
        {"open", action("mnuFileOpen")},
        {"file-settings",
         [&session, &action] {
             // Folders as a user would have them, rather than the temporary ones above.
             AppSettings &s = session.settings;
             s.ReportSetPath = u"/home/pat/reports"_s;
             s.LibraryPath = u"/home/pat/reports/libraries"_s;
             s.ExportPath = u"/home/pat/reports/output"_s;
             s.DefaultDataSource = u"demo.sqlite"_s;
             s.AutoPurgeLog = 1;
             s.AutoPurgeLimit = 500000;
             s.AutoPurgeDownTo = 250000;
             action("mnuOptionsFileSettings")();
         }},
        {"about", action("mnuHelpAbout")},
    };
    bool ok = true;
    for (const auto &shot : shots)
        ok = grabModal(dir.filePath(QLatin1String(shot.picture) + u".png"_s), shot.open) && ok;
    return ok;
}

int mainShots(const QString &outDir, const QString &demoDir)
{
    QTemporaryDir work;
    if (!copyDemo(work, demoDir))
        return 1;
    QDir::setCurrent(work.path());

    // Settings of its own: the user's store is never read or written.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.filePath(u"config"_s));
    QSettings store(QSettings::IniFormat, QSettings::UserScope, u"OrvantaS32"_s);
    PrintingPrompter prompter;
    Session session(store, prompter);
    if (!session.start([]() -> std::unique_ptr<RuntimeApi> {
            auto runtime = std::make_unique<LoadedRuntime>();
            if (!runtime->load())
                return nullptr;
            return runtime;
        })) {
        std::fprintf(stderr, "orvanta-screenshots: the runtime could not be loaded\n");
        return 1;
    }
    session.settings.ReportSetPath = work.path();
    session.settings.ExportPath = work.filePath(u"output"_s);
    std::unique_ptr<FrmOrvanta> window = loadMainWindow(
        session.set, session.settings, prompter, *session.access(), work.filePath(u"demo.ovs"_s));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    // The item with a query, a join and a parameter shows the most.
    if (auto *list = window->findChild<QListWidget *>(u"lstReports"_s)) {
        const QRect row = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    }
    QTest::qWait(200);

    const QDir dir(outDir);
    bool ok = save(window->grab(), dir.filePath(u"main-window.png"_s));
    ok = dialogShots(*window, session, dir) && ok;

    session.set.setView(nullptr);
    window.reset();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"OrvantaS32"_s);
    QApplication::setStyle(new FrameStyle);
    const QStringList args = QApplication::arguments();
    if (args.size() == 4 && args.at(1) == u"--help-window"_s) {
        QDir().mkpath(args.at(2));
        return helpWindowShot(args.at(2), args.at(3));
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: orvanta-screenshots OUTDIR DEMODIR\n"
                             "       orvanta-screenshots --help-window OUTDIR QCH\n");
        return 2;
    }
    QDir().mkpath(args.at(1));
    return mainShots(args.at(1), args.at(2));
}
