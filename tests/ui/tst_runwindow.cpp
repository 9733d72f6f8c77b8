#include "runengine.h"
#include "runlog.h"
#include "uitestfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

// The window's side of the runs: enabling, the Run Set / Cancel swap, the status line and
// the pointer, seen from inside a running report.
class TestRunWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enablingDuringASetRun();
    void enablingDuringASingleRunAndAPreview();
    void cancelDuringTheFirstItem();
    void listCommandsDuringARun_data();
    void listCommandsDuringARun();
};

namespace {

struct RunFixture : WindowFixture
{
    RunEngine engine{access, prompter, logic, settings};
    RunFixture()
    {
        logic.setRunEngine(&engine);
        ViewerLauncher none;
        none.findProgram = [](const QString &) { return QString(); };
        none.startDetached = [](const QString &, const QStringList &, int *, qint64 *) {
            return false;
        };
        none.sendEndKey = [](qint64) {};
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
    QCOMPARE(seen.at(0), (ControlEnabling{false, true, false, false, false}));
    QCOMPARE(status, QStringList({QStringLiteral("Running: A"), QStringLiteral("Running: B")}));
    QCOMPARE(cancel, QList<bool>({true, true}));
    QCOMPARE(busy, QList<bool>({true, true}));
    QVERIFY(f.view.eventTurns >= 1); // Cancel painted before the first item

    // Afterwards: Run Set back, enabling restored, pointer and status line cleared.
    QVERIFY(!f.view.cancelShown);
    QCOMPARE(f.view.enabling, (ControlEnabling{true, true, true, true, true}));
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
    QCOMPARE(seen.at(0),
             (ControlEnabling{false, true, false, false, false}));         // a single run counts
    QCOMPARE(seen.at(1), (ControlEnabling{true, true, true, true, true})); // a preview does not
    QCOMPARE(cancel, QList<bool>({false, false}));                         // no swap for either
    QCOMPARE(f.view.enabling, (ControlEnabling{true, true, true, true, true}));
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

// What a user may do to the list while the first item ("A") runs.
using ListAction = std::function<void(RunFixture &)>;
Q_DECLARE_METATYPE(ListAction)

void TestRunWindow::listCommandsDuringARun_data()
{
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<QStringList>("ran");   // descriptions, in the order they ran
    QTest::addColumn<QStringList>("after"); // the list after the run
    const QStringList abcd{u"A"_s, u"B"_s, u"C"_s, u"D"_s};

    QTest::newRow("click other rows") << ListAction([](RunFixture &f) {
        f.list.press(2, true);
        f.list.press(3, true);
    }) << abcd << abcd;
    QTest::newRow("delete the running item") << ListAction([](RunFixture &f) {
        f.list.press(0, true);
        f.list.deleteItem();
    }) << abcd << QStringList{u"B"_s, u"C"_s, u"D"_s};
    QTest::newRow("delete the next item") << ListAction([](RunFixture &f) {
        f.list.press(1, true);
        f.list.deleteItem();
    }) << QStringList{u"A"_s, u"C"_s, u"D"_s}
                                          << QStringList{u"A"_s, u"C"_s, u"D"_s};
    QTest::newRow("move the running item down") << ListAction([](RunFixture &f) {
        f.list.press(0, true);
        f.list.moveDown();
    }) << abcd << QStringList{u"B"_s, u"A"_s, u"C"_s, u"D"_s};
    QTest::newRow("move the last item to the top") << ListAction([](RunFixture &f) {
        f.list.press(3, true);
        f.list.moveUp();
        f.list.moveUp();
        f.list.moveUp();
    }) << QStringList{u"A"_s, u"D"_s, u"B"_s, u"C"_s}
                                                   << QStringList{u"D"_s, u"A"_s, u"B"_s, u"C"_s};
    QTest::newRow("duplicate the running item") << ListAction([](RunFixture &f) {
        f.list.press(0, true);
        f.list.duplicate();
    }) << abcd << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"A"_s};
    QTest::newRow("delete everything") << ListAction([](RunFixture &f) {
        while (f.set.ItemCount > 0) {
            f.list.press(0, true);
            f.list.deleteItem();
        }
    }) << QStringList{u"A"_s} << QStringList();
}

// Clicks, deletes, moves and copies while a report runs: the running report is never ended
// under its run; every item still in the set when its turn comes runs once and is logged
// once; no item takes another's library or report.
void TestRunWindow::listCommandsDuringARun()
{
    QFETCH(ListAction, action);
    QFETCH(QStringList, ran);
    QFETCH(QStringList, after);
    RunFixture f;
    QTemporaryDir dir;
    f.fill({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    for (int i = 0; i < f.set.ItemCount; ++i)
        f.set.item(i).RI_LIBRARY = u"/lib/"_s + f.set.item(i).Description + u".toml"_s;
    f.set.FilePath = dir.filePath(u"Run.ovs"_s);
    f.list.press(0, true);

    QStringList seen;
    int endsOfRunningReport = 0;
    f.runtime.onExec = [&](std::int32_t handle) {
        seen.append(f.view.status.mid(QStringLiteral("Running: ").size()));
        if (seen.size() == 1)
            action(f);
        for (const RuntimeCall &call : f.runtime.calls)
            if (call.name == "endReport" && call.args.at(0) == QByteArray::number(handle))
                ++endsOfRunningReport;
    };
    const RunEngine::SetRunSummary summary = f.engine.RunReportSet(f.set);

    QCOMPARE(seen, ran);
    QCOMPARE(endsOfRunningReport, 0);
    QCOMPARE(f.descriptions(), after);
    for (int i = 0; i < f.set.ItemCount; ++i) {
        const ReportItem &item = f.set.item(i);
        QCOMPARE(item.RI_REPORT, item.Description + u" report"_s);
        QCOMPARE(item.RI_LIBRARY, u"/lib/"_s + item.Description + u".toml"_s);
    }
    QCOMPARE(summary.started, int(ran.size()));
    QVERIFY(!summary.failed);
    QFile log(dir.filePath(u"Run.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString record = QString::fromUtf8(log.readAll());
    for (const QString &d : ran)
        QCOMPARE(record.count(u") "_s + d + u" // "_s), 1);
    QCOMPARE(record.count(u" // Q="_s), ran.size());
    QVERIFY(!f.engine.RunInProgress());
}

QTEST_GUILESS_MAIN(TestRunWindow)
#include "tst_runwindow.moc"
