/*
 * End-to-end run of the real main window against the runtime shared library from the build tree: a
 * two-item report set file is written into a temporary directory, opened, and run with the Run Set
 * button. It then checks both output files, the log file written next to the set, and that neither
 * the run nor View -> Log raised any prompt. The order of steps matters: the runtime instance is
 * initialized before the window exists, the set's view is cleared before the window is destroyed,
 * and the instance is ended last.
 */
#include "appsettings.h"
#include "frmorvanta.h"
#include "loadedruntime.h"
#include "recordingprompter.h"
#include "reportlist.h"
#include "reportset.h"
#include "runtimeaccess.h"
#include "windowlogic.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;

// The window against our real runtime library: a set of the demo library run from the
// Run Set button, its log record beside the set, and View -> Log.
class TestWindowRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runSetFromTheWindow();
};

void TestWindowRun::runSetFromTheWindow()
{
    // The build directory comes from a compile-time definition; the demo library and the runtime
    // library are found relative to it, and a missing file or failed load stops the test with the
    // path or the load error.
    const QString bin = QStringLiteral(ORVANTA_BINDIR);
    const QString library = QDir(bin).absoluteFilePath(QStringLiteral("../examples/demo.toml"));
    QVERIFY2(QFile::exists(library), qPrintable(library));
    LoadedRuntime runtime;
    QVERIFY2(runtime.loadFile(bin + QStringLiteral("/libttrpt.so")),
             qPrintable(runtime.errorString()));
    runtime.initRuntimeInstance();

    QTemporaryDir dir;
    const QString setPath = dir.filePath(QStringLiteral("daily.ovs"));
    {
        QFile set(setPath);
        QVERIFY(set.open(QIODevice::WriteOnly));
        // The set uses CRLF line ends, numbered item separators and a closing SetEnd; %1 is the
        // demo library and %2 and %3 are output paths in the temporary directory, so the run
        // writes only there, with printer code T for the first item and C for the second.
        const QString text =
            QStringLiteral("FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                           "Instructions::\r\nDisplayInstructions::N\r\n"
                           "- - - - 1 - - - -\r\nRI_REPORT::Customer List\r\nRI_LIBRARY::%1\r\n"
                           "Description::Customers\r\nRI_OUTFILE::%2\r\nRI_PRINTER::T\r\n"
                           "RI_QUERY::S\r\nParameter::Region::West\r\n"
                           "- - - - 2 - - - -\r\nRI_REPORT::Monthly Sales\r\nRI_LIBRARY::%1\r\n"
                           "Description::Sales\r\nRI_OUTFILE::%3\r\nRI_PRINTER::C\r\n"
                           "RI_QUERY::S\r\nParameter::From::2025-01-01\r\n"
                           "Parameter::To::2025-03-31\r\nSetEnd")
                .arg(library, dir.filePath(QStringLiteral("customers.txt")),
                     dir.filePath(QStringLiteral("sales.csv")));
        set.write(text.toUtf8());
    }

    AppSettings settings;
    settings.LogViewer = QStringLiteral("true"); // a viewer that starts and ends at once
    RecordingPrompter prompter;
    RuntimeAccess access(runtime);
    // The set, settings, prompter and runtime access outlive the window, which only holds
    // references to them inside the block below.
    ReportSet set(settings, prompter);
    {
        FrmOrvanta window(set, settings, prompter, access);
        // Points the set's notifications at the window's logic; this is undone before the block
        // ends and the window is destroyed.
        set.setView(&window.logic());
        set.NewSet();
        QVERIFY(set.OpenReportSet(setPath, QStringLiteral("daily.ovs")));
        // The title is built from the display name passed to OpenReportSet.
        QCOMPARE(window.windowTitle(), QStringLiteral("daily.ovs - Orvanta"));
        // Row 1 is the second item and shows its description, not its report name.
        QCOMPARE(window.rowText(1), QStringLiteral("Sales"));
        window.show();
        // Waits until the window is on screen so the mouse click below reaches the button.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *run = window.findChild<QPushButton *>(QStringLiteral("cmdRun"));
        QVERIFY(run->isEnabled()); // the opening selected the first row
        QTest::mouseClick(run, Qt::LeftButton);
        // The recording prompter keeps every message or question; an empty list means the run
        // raised none, and on failure their texts are printed.
        QVERIFY2(prompter.prompts.isEmpty(), qPrintable(prompter.texts().join(u'\n')));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("customers.txt"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sales.csv"))));

        QFile log(dir.filePath(QStringLiteral("daily.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(1), QStringLiteral("Set=") + setPath);
        QVERIFY(lines.value(2).contains(QStringLiteral(") Customers // ")));
        QVERIFY(lines.value(3).contains(QStringLiteral(") Sales // ")));
        QVERIFY(!lines.join(u'\n').contains(QStringLiteral("!! ")));

        // Triggering the action directly skips the menu; the viewer set above exits at once, so no
        // prompt should follow.
        window.findChild<QAction *>(QStringLiteral("mnuViewLog"))->trigger();
        QVERIFY2(prompter.prompts.isEmpty(), qPrintable(prompter.texts().join(u'\n')));
        set.setView(nullptr);
    }
    // Ended only after the window and its logic are gone.
    runtime.endRuntimeInstance();
}

QTEST_MAIN(TestWindowRun)
#include "tst_windowrun.moc"
