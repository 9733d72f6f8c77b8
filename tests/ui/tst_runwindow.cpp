#include "runengine.h"
#include "runlog.h"
#include "uitestfixture.h"

#include <QTest>

using namespace orv;
using namespace orv::test;

// The window's side of the runs: enabling, the Run Set / Cancel swap, the status line and
// the pointer, seen from inside a running report.
class TestRunWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enablingDuringASetRun();
    void enablingDuringASingleRunAndAPreview();
    void cancelDuringTheFirstItem();
};

namespace {

struct RunFixture : WindowFixture
{
    RunEngine engine{access, prompter, logic, settings};
    RunFixture()
    {
        logic.runEngine = &engine;
        ViewerLauncher none;
        none.findProgram = [](const QString &) { return QString(); };
        none.startDetached = [](const QString &, const QStringList &, QString *) { return false; };
        none.sendEndKey = [] {};
        engine.setViewerLauncher(none);
    }
};

} // namespace

void TestRunWindow::enablingDuringASetRun()
{
    RunFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B")});
    f.list.press(1, true);
    QList<ControlEnabling> seen;
    QStringList status;
    QList<bool> cancel;
    QList<bool> busy;
    f.runtime.onExec = [&](std::int32_t) {
        f.logic.EnableControls(); // as any command run from the window would
        seen.append(f.view.enabling);
        status.append(f.view.status);
        cancel.append(f.view.cancelShown);
        busy.append(f.view.busy);
    };
    f.engine.RunReportSet(f.set);
    QCOMPARE(seen.size(), 2);
    // Delete, the moves and Duplicate stay; indicators, timer, Copy and Select Report do not.
    QCOMPARE(seen.at(0), (ControlEnabling{false, true, false}));
    QCOMPARE(status, QStringList({QStringLiteral("Running: A"), QStringLiteral("Running: B")}));
    QCOMPARE(cancel, QList<bool>({true, true}));
    QCOMPARE(busy, QList<bool>({true, true}));
    QVERIFY(f.view.eventTurns >= 1); // Cancel painted before the first item

    // Afterwards: Run Set back, enabling restored, pointer and status line cleared.
    QVERIFY(!f.view.cancelShown);
    QCOMPARE(f.view.enabling, (ControlEnabling{true, true, true}));
    QVERIFY(!f.view.busy);
    QCOMPARE(f.view.status, QString());
}

void TestRunWindow::enablingDuringASingleRunAndAPreview()
{
    RunFixture f;
    f.fill({QStringLiteral("A")});
    f.list.press(0, true);
    QList<ControlEnabling> seen;
    QList<bool> cancel;
    f.runtime.onExec = [&](std::int32_t) {
        seen.append(f.view.enabling);
        cancel.append(f.view.cancelShown);
    };
    f.engine.RunSelectedReport(f.set, f.view.selectedRow());
    f.engine.PreviewSelectedReport(f.set, f.view.selectedRow());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), (ControlEnabling{false, true, false})); // a single run counts
    QCOMPARE(seen.at(1), (ControlEnabling{true, true, true}));   // a preview does not
    QCOMPARE(cancel, QList<bool>({false, false}));               // no swap for either
    QCOMPARE(f.view.enabling, (ControlEnabling{true, true, true}));
}

void TestRunWindow::cancelDuringTheFirstItem()
{
    RunFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    f.list.press(0, true);
    int runs = 0;
    f.runtime.onExec = [&](std::int32_t) {
        ++runs;
        f.engine.requestCancel(); // cmdCancelSet, seen while the report executes
    };
    f.engine.RunReportSet(f.set);
    QCOMPARE(runs, 1);
    QCOMPARE(f.prompter.texts().constLast(), QStringLiteral("Set canceled after 1 of 3 reports."));
    QVERIFY(!f.view.cancelShown);
    QVERIFY(!f.engine.CancelRequested());
}

QTEST_GUILESS_MAIN(TestRunWindow)
#include "tst_runwindow.moc"
