/*
 * Drives the parameters dialog and the timer dialog of a real main window, over the loaded runtime
 * library and the demo report library, and checks the report's output file and the set's log.
 * Before each test, init writes a one-item set file into a fresh temporary directory, builds the
 * set and the window, registers the set dialogs and opens the set. After each test, cleanup
 * detaches the view, then destroys the window, the set and the directory in that order. Each test
 * arms a handler for the next modal dialog before the click that opens it. The timer test drives
 * the schedule by hand with a test clock and explicit ticks.
 */
#include "appsettings.h"
#include "frmorvanta.h"
#include "frmparameters.h"
#include "loadedruntime.h"
#include "modalhelper.h"
#include "recordingprompter.h"
#include "reportset.h"
#include "runtimeaccess.h"
#include "setdialogs.h"
#include "settimer.h"
#include "testclock.h"
#include "windowlogic.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orv;
using namespace orv::test;

namespace {

// An unreadable or missing file comes back as an empty string, so the checks on its text fail
// instead of the call aborting.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The parameter and timer dialogs against our real runtime library and the demo library:
// what the dialogs set reaches the report, and a scheduled set runs by itself.
class TestSetDialogsRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void parameterReachesTheReport();
    void scheduledSetRunsOnce();

private:
    LoadedRuntime m_runtime;
    // Held by pointer so that init can create a new directory for each test and cleanup can delete
    // it.
    QTemporaryDir *m_dir = nullptr;
    QString m_setPath;
    QString m_output;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    // Built only after the runtime instance starts, and reset in cleanupTestCase before that
    // instance ends.
    std::unique_ptr<RuntimeAccess> m_access;
    std::unique_ptr<ReportSet> m_set;
    std::unique_ptr<FrmOrvanta> m_window;
};

void TestSetDialogsRun::initTestCase()
{
    const QString bin = QStringLiteral(ORVANTA_BINDIR);
    QVERIFY2(m_runtime.loadFile(bin + QStringLiteral("/libttrpt.so")),
             qPrintable(m_runtime.errorString()));
    m_runtime.initRuntimeInstance();
    m_access = std::make_unique<RuntimeAccess>(m_runtime);
    m_settings.LogViewer = QStringLiteral("true");
}

void TestSetDialogsRun::cleanupTestCase()
{
    m_access.reset();
    m_runtime.endRuntimeInstance();
}

void TestSetDialogsRun::init()
{
    const QString library = QDir(QStringLiteral(ORVANTA_BINDIR))
                                .absoluteFilePath(QStringLiteral("../examples/demo.toml"));
    QVERIFY2(QFile::exists(library), qPrintable(library));
    m_dir = new QTemporaryDir;
    m_setPath = m_dir->filePath(QStringLiteral("customers.ovs"));
    m_output = m_dir->filePath(QStringLiteral("customers.txt"));
    {
        // The item names no parameter: the report's own default is West.
        QFile set(m_setPath);
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write(QStringLiteral("FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                                 "Instructions::\r\nDisplayInstructions::N\r\n"
                                 "- - - - 1 - - - -\r\nRI_REPORT::Customer List\r\n"
                                 "RI_LIBRARY::%1\r\nDescription::Customers\r\nRI_OUTFILE::%2\r\n"
                                 "RI_PRINTER::T\r\nRI_QUERY::S\r\nSetEnd")
                      .arg(library, m_output)
                      .toUtf8());
    }
    // Cleared so that the empty-prompts checks in each test see only that test's prompts.
    m_prompter.prompts.clear();
    m_set = std::make_unique<ReportSet>(m_settings, m_prompter);
    m_window = std::make_unique<FrmOrvanta>(*m_set, m_settings, m_prompter, *m_access);
    m_set->setView(&m_window->logic());
    registerSetDialogs(*m_window, *m_set, m_prompter);
    m_set->NewSet();
    QVERIFY(m_set->OpenReportSet(m_setPath, QStringLiteral("customers.ovs")));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSetDialogsRun::cleanup()
{
    // The set keeps a pointer to the window's logic, so the pointer is cleared before the window
    // is destroyed.
    m_set->setView(nullptr);
    m_window.reset();
    m_set.reset();
    delete m_dir;
}

void TestSetDialogsRun::parameterReachesTheReport()
{
    // The handler is armed before the press that opens the dialog. It names parameter 0 Region,
    // gives it the value East and confirms, which overrides the report's default of West.
    onNextModal([](QWidget *modal) {
        QVERIFY(qobject_cast<FrmParameters *>(modal));
        modal->findChild<QLineEdit *>(QStringLiteral("txtParName0"))
            ->setText(QStringLiteral("Region"));
        modal->findChild<QLineEdit *>(QStringLiteral("txtParValue0"))
            ->setText(QStringLiteral("East"));
        modal->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    QTest::mousePress(m_window->findChild<QCheckBox *>(QStringLiteral("chkParameters")),
                      Qt::LeftButton);
    // The dialog's value is stored on the item at once, before any run.
    QCOMPARE(m_set->item(0).Parameter[0].value, QStringLiteral("East"));

    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("cmdRun")), Qt::LeftButton);
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    const QString out = readText(m_output);
    QVERIFY(out.contains(QStringLiteral("Customers of the East region")));
    // The eastern customers live in Albany and Buffalo (NY); no other city shows.
    QVERIFY(out.contains(QStringLiteral("Albany")));
    QVERIFY(out.contains(QStringLiteral("Buffalo")));
    for (const char *city : {"Fresno", "San Diego", "Austin", "Portland", "Miami"})
        QVERIFY2(!out.contains(QLatin1String(city)), city);
}

void TestSetDialogsRun::scheduledSetRunsOnce()
{
    auto *timer = m_window->findChild<SetTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    TestClock clock;
    // The clock stands at 5:05:30 pm, so the 05:06 pm schedule set below lies 30 seconds ahead.
    clock.at = QDateTime(QDate(2026, 12, 13), QTime(17, 5, 30));
    timer->setClock(clock);

    // Scheduled one minute ahead through the dialog.
    onNextModal([](QWidget *modal) {
        // Copy fills the fields from the clock, which gives the label its date; only the time is
        // then replaced.
        modal->findChild<QPushButton *>(QStringLiteral("cmdCopy"))->click();
        modal->findChild<QLineEdit *>(QStringLiteral("txtTimerTime"))
            ->setText(QStringLiteral("05:06 pm"));
        modal->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    QTest::mouseClick(m_window->findChild<QToolButton *>(QStringLiteral("cmdTimer")),
                      Qt::LeftButton);
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("lblTimerTime"));
    QCOMPARE(label->text(), QStringLiteral("12/13/2026 05:06 pm"));
    QVERIFY(timer->timerActive());

    const QString logPath = m_dir->filePath(QStringLiteral("customers.log"));
    // At 5:05:30 pm the label is bold. At 5:05:50 it is plain again, and the set has not run
    // because no log exists yet.
    timer->tick();
    QVERIFY(label->font().bold());
    clock.at = clock.at.addSecs(20);
    timer->tick();
    QVERIFY(!label->font().bold());
    QVERIFY(!QFile::exists(logPath));

    // At 5:06:01 pm the schedule has passed. The set runs once, the output file appears, the log
    // gets exactly one Set= line, and the timer and label are cleared.
    clock.at = clock.at.addSecs(11); // 05:06:01 pm
    timer->tick();
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    QVERIFY(QFile::exists(m_output));
    QCOMPARE(readText(logPath).count(QStringLiteral("Set=") + m_setPath), 1);
    QVERIFY(!timer->timerActive());
    QVERIFY(label->text().isEmpty());
    QVERIFY(!label->font().bold());
    QVERIFY(!m_window->logic().TimerOn());

    // One minute later a further tick finds the timer off, so the log still counts one run.
    clock.at = clock.at.addSecs(60);
    timer->tick();
    QCOMPARE(readText(logPath).count(QStringLiteral("Set=") + m_setPath), 1);
    // The schedule is saved with the set.
    QVERIFY(m_set->SaveSet(m_setPath));
    QVERIFY(readText(m_setPath).contains(QStringLiteral("TimerTime::05:06 pm")));
}

QTEST_MAIN(TestSetDialogsRun)
#include "tst_setdialogsrun.moc"
