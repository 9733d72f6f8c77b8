/*
 * Data-driven Qt tests of the main window's rules that need no widgets: which controls are enabled
 * for a selection and run state, which indicator ticks a report item earns, where a dragged row
 * lands, where the paw animation goes, how file-dialog filters convert and how a window is fitted
 * to a screen area. Each `_data` function builds a table of rows, and its matching slot fetches
 * the columns by name and compares the function's result with them. QTEST_APPLESS_MAIN runs
 * everything without an application object, so each rule tested here must work without one.
 */
#include "filedialogs.h"
#include "reportitem.h"
#include "windowfit.h"
#include "windowrules.h"

#include <QTest>

using namespace orv;

// Lets ControlEnabling sit in a QTest data column; QCOMPARE on two of them relies on its equality
// operator.
Q_DECLARE_METATYPE(orv::ControlEnabling)

class TestWindowRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enabling_data();
    void enabling();
    void indicators_data();
    void indicators();
    void dropTarget_data();
    void dropTarget();
    void rowGeometry();
    void pawLeavesTheFrame();
    void nameFilters();
    void fitToScreen_data();
    void fitToScreen();
};

void TestWindowRules::enabling_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("running");
    QTest::addColumn<ControlEnabling>("expected");
    // indicators/timer/Copy, Reports group, Select Report, Options, Design Report
    QTest::newRow("idle, row selected")
        << true << false << ControlEnabling{true, true, true, true, true};
    // Idle with no selection leaves only Select Report and Options on, since the other controls
    // act on a chosen row.
    QTest::newRow("idle, nothing selected")
        << false << false << ControlEnabling{false, false, true, true, false};
    // While a run is going, only the Reports group still follows the selection; every other
    // control is off.
    QTest::newRow("run, row selected")
        << true << true << ControlEnabling{false, true, false, false, false};
    QTest::newRow("run, nothing selected")
        << false << true << ControlEnabling{false, false, false, false, false};
}

void TestWindowRules::enabling()
{
    QFETCH(bool, selected);
    QFETCH(bool, running);
    QFETCH(ControlEnabling, expected);
    QCOMPARE(enablingFor(selected, running), expected);
}

void TestWindowRules::indicators_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::addColumn<int>("ticked"); // one bit per Indicator, -1 for none

    // The baseline item has printer code 'P' and query code 'S', which the first row expects to
    // tick nothing; each later row copies it and changes one field, so a nonzero expectation names
    // exactly the indicator that field drives.
    ReportItem fresh;
    fresh.RI_PRINTER = 'P';
    fresh.RI_QUERY = 'S';
    QTest::newRow("new item") << fresh << 0;

    ReportItem blanks = fresh;
    // Whitespace-only texts must count as empty, so the indicator rules trim before testing.
    blanks.DataSource = QStringLiteral("   ");
    blanks.Printer = QStringLiteral("  ");
    blanks.RI_MASTER = QStringLiteral(" ");
    blanks.Parameter[0].name = QStringLiteral(" ");
    QTest::newRow("blank texts count as empty") << blanks << 0;

    ReportItem password = fresh;
    // A password with a blank data source still ticks the DataSource indicator.
    password.Password = QStringLiteral("secret");
    QTest::newRow("password alone") << password << (1 << int(Indicator::DataSource));

    ReportItem query = fresh;
    query.RI_QUERY = 'O';
    QTest::newRow("query override") << query << (1 << int(Indicator::Queries));

    ReportItem file = fresh;
    // A blank printer code, unlike 'P', ticks Output.
    file.RI_PRINTER = ' ';
    QTest::newRow("print to file") << file << (1 << int(Indicator::Output));

    ReportItem printer = fresh;
    printer.Printer = QStringLiteral("lp0");
    QTest::newRow("named printer") << printer << (1 << int(Indicator::Output));

    ReportItem pages = fresh;
    // A nonzero end page ticks PageSettings.
    pages.RI_ENDPAGE = 3;
    QTest::newRow("end page") << pages << (1 << int(Indicator::PageSettings));

    ReportItem absent = fresh;
    absent.RI_BEGPAGE = -1; // absent in an older file: not 0, so ticked
    QTest::newRow("absent begin page") << absent << (1 << int(Indicator::PageSettings));

    ReportItem param = fresh;
    param.Parameter[1].name = QStringLiteral("Region"); // only the first entry counts
    QTest::newRow("second parameter only") << param << 0;

    ReportItem joinBlank = fresh;
    joinBlank.Join[0].alias = QStringLiteral(" "); // untrimmed: a blank alias is a join
    QTest::newRow("blank join alias") << joinBlank << (1 << int(Indicator::Joins));

    ReportItem master = fresh;
    master.RI_MASTER = QStringLiteral("ORDERS");
    QTest::newRow("master table") << master << (1 << int(Indicator::MasterInfo));
}

void TestWindowRules::indicators()
{
    QFETCH(ReportItem, item);
    QFETCH(int, ticked);
    // Bit i of `ticked` is compared with ticks[i] for every indicator, so a tick that is set but
    // not expected fails too.
    const IndicatorTicks ticks = indicatorsFor(&item);
    for (int i = 0; i < kIndicatorCount; ++i)
        QCOMPARE(ticks[i], bool(ticked & (1 << i)));
    // A null item must give a value-initialized IndicatorTicks.
    QCOMPARE(indicatorsFor(nullptr), IndicatorTicks{});
}

void TestWindowRules::dropTarget_data()
{
    QTest::addColumn<int>("y"); // pixels from the top of the list, rows 20 high
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("target");
    // In these rows y rounds to the nearest row edge, e.g. y 55 gives edge 3; an edge above the
    // current row is the target itself, an edge below gives one less (edge 3 with current 1 gives
    // 2), and results stay within 0 and count - 1 (y 400 gives 4).
    QTest::newRow("above the first row") << -15 << 0 << 5 << 3 << 0;
    QTest::newRow("upper half of the first row") << 4 << 0 << 5 << 3 << 0;
    QTest::newRow("below the last row") << 400 << 0 << 5 << 1 << 4;
    QTest::newRow("lower half of the last row") << 95 << 0 << 5 << 1 << 4;
    QTest::newRow("lower half of the row below") << 55 << 0 << 5 << 1 << 2;
    QTest::newRow("upper half of the row below") << 45 << 0 << 5 << 1 << 1;
    QTest::newRow("click on the row, upper half") << 24 << 0 << 5 << 1 << 1;
    QTest::newRow("click on the row, lower half") << 36 << 0 << 5 << 1 << 1;
    QTest::newRow("upper half of the row above") << 3 << 0 << 5 << 1 << 0;
    // With topRow 10, y 15 rounds to edge 1 of the visible rows, so edge 11 overall, one below
    // current 2's list position, and the target is 10.
    QTest::newRow("scrolled list") << 15 << 10 << 20 << 2 << 10;
    QTest::newRow("one-row list") << 90 << 0 << 1 << 0 << 0;
}

void TestWindowRules::dropTarget()
{
    QFETCH(int, y);
    QFETCH(int, topRow);
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(int, target);
    // dropBoundary turns the pixel offset into a row edge and dropTarget turns that edge into the
    // index the current row moves to.
    QCOMPARE(orv::dropTarget(dropBoundary(y, 20, topRow), count, current), target);
}

void TestWindowRules::rowGeometry()
{
    // rowUnderPointer floors y by the row height and adds the top row, so pixel 19 is still row 0
    // and pixel 20 is row 1.
    QCOMPARE(rowUnderPointer(0, 20, 0), 0);
    QCOMPARE(rowUnderPointer(19, 20, 0), 0);
    QCOMPARE(rowUnderPointer(20, 20, 0), 1);
    QCOMPARE(rowUnderPointer(5, 20, 7), 7);
    // dropBoundary switches at half a row: 9 pixels of a 20-pixel row is edge 0, 10 is edge 1.
    QCOMPARE(dropBoundary(9, 20, 0), 0);
    QCOMPARE(dropBoundary(10, 20, 0), 1);
}

void TestWindowRules::pawLeavesTheFrame()
{
    // The paw starts at left 60, top 2760; step 2 is 600 higher than step 0.
    QCOMPARE(pawPosition(0).left, 60);
    QCOMPARE(pawPosition(0).top, 2760);
    QCOMPARE(pawPosition(1).left, 660); // odd steps go 300 further right
    QCOMPARE(pawPosition(2).left, 660);
    QCOMPARE(pawPosition(2).top, 2160);
    int steps = 0;
    // Counts steps until `more` turns false; if it never does, the loop does not end.
    while (pawPosition(steps).more)
        ++steps;
    // Ten ticks of 100 ms: about one second, leaving at the top.
    QCOMPARE(steps, 10);
    // The first step that reports no more is already above the frame.
    QVERIFY(pawPosition(steps).top < 0);
}

void TestWindowRules::nameFilters()
{
    // Pipe-separated description and pattern pairs become Qt filters of the form "description
    // (pattern)"; the pattern *.* becomes *, and a description that already shows its pattern
    // keeps it.
    QCOMPARE(QtNameFilters(QStringLiteral("Report Sets (*.ovs)|*.ovs|All files (*.*)|*.*")),
             QStringList({QStringLiteral("Report Sets (*.ovs) (*.ovs)"),
                          QStringLiteral("All files (*.*) (*)")}));
}

void TestWindowRules::fitToScreen_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("preferred");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position");
    // Expected sizes and positions subtract this allowance, because fitPosition places the
    // frame-inclusive size while fitSize returns the size without it.
    const QSize frame = orv::kFrameAllowance;
    // 1024x768 at 150%: 683x512 logical pixels, a 24-pixel panel at the top.
    const QRect small(0, 24, 683, 488);
    QTest::newRow("room enough: the size stays") << QSize(900, 620) << QRect(0, 0, 1920, 1080)
                                                 << QPoint(0, 0) << QSize(900, 620) << QPoint(0, 0);
    QTest::newRow("small screen at 150%")
        << QSize(900, 620) << small << QPoint(0, 0) << small.size() - frame << QPoint(0, 24);
    QTest::newRow("only too wide") << QSize(900, 300) << QRect(0, 0, 800, 600) << QPoint(10, 10)
                                   << QSize(800 - frame.width(), 300) << QPoint(0, 10);
    QTest::newRow("moved back from the right edge")
        << QSize(400, 300) << QRect(0, 0, 800, 600) << QPoint(700, 100) << QSize(400, 300)
        << QPoint(800 - 400 - frame.width(), 100);
    QTest::newRow("second screen to the right")
        << QSize(400, 300) << QRect(1920, 0, 1280, 1024) << QPoint(0, 0) << QSize(400, 300)
        << QPoint(1920, 0);
}

void TestWindowRules::fitToScreen()
{
    QFETCH(QSize, wanted);
    QFETCH(QRect, area);
    QFETCH(QPoint, preferred);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    // fitSize sees only the area's size; fitPosition gets the frame-inclusive size and the full
    // rectangle, origin included.
    const QSize fitted = orv::fitSize(wanted, area.size());
    QCOMPARE(fitted, size);
    const QPoint at = orv::fitPosition(preferred, fitted + orv::kFrameAllowance, area);
    QCOMPARE(at, position);
    // Whatever the case, the whole frame must lie inside the area.
    QVERIFY(area.contains(QRect(at, fitted + orv::kFrameAllowance)));
    // A frame larger than the area keeps its top left corner on the screen.
    QCOMPARE(orv::fitPosition(QPoint(-50, -50), area.size() * 2, area), area.topLeft());
}

QTEST_APPLESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
