/*
 * Qt Test cases for the main window's list commands: fill, select, press, drop, delete, duplicate
 * and move. Each test builds its own WindowFixture and checks three things: the report set (items,
 * CurrentItem, Changed), the fake view's rows, selection and description boxes, and the prompts
 * the recording prompter collected. Report choice and saved-settings reads go through a
 * RecordingRuntime. Its scripts, keyed by the report name a call passes, decide what each runtime
 * call returns. savedJoins wires JoinRuntime, RuntimeAccess, ReportSet, WindowLogic and
 * ReportSelection by hand instead, so it can count join reads.
 */
#include "joinruntime.h"
#include "uitestfixture.h"

#include <QTest>

using namespace orv;
using namespace orv::test;

// Each private slot is one test case; a slot ending in _data supplies the rows that QFETCH reads
// in the slot of the same name.
class TestListCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deleteOnlyItemStartsANewSet();
    void deleteRow_data();
    void deleteRow();
    void deleteWithoutSelection_data();
    void deleteWithoutSelection();
    void duplicate();
    void duplicateRefusesABlankRow();
    void drop_data();
    void drop();
    void plainClickDisplaysOnly();
    void pressBelowTheLastRowDoesNothing();
    void keyboardSelectionIsNotTheCurrentItem();
    void moveAtTheEnds();
    void descriptionBox();
    void selectReportCancelledRemovesTheNewItem();
    void selectReportCancelledKeepsAnItemWithAReport();
    void selectReportTakesTheBaseName();
    void fillBoxesShowsTheItem();
    void fillBoxesWithAFieldTooLong_data();
    void fillBoxesWithAFieldTooLong();
    void savedSettingsReadErrors();
    void tableDialogBuffers();
    void savedJoins_data();
    void savedJoins();
};

void TestListCommands::deleteOnlyItemStartsANewSet()
{
    WindowFixture f;
    f.fill({QStringLiteral("Only")});
    // The path and the Changed flag are set first, so the asserts show that the delete resets them
    // rather than leaving defaults.
    f.set.FilePath = QStringLiteral("/tmp/x.ovs");
    f.set.Changed = true;
    // With one item and no selection the delete still happens and no prompt appears;
    // deleteWithoutSelection shows that zero or two items give a prompt instead.
    f.list.deleteItem(); // no row selected, as from the Delete key
    QCOMPARE(f.set.ItemCount, 0);
    QCOMPARE(f.set.CurrentItem, -1);
    QCOMPARE(f.set.FilePath, QStringLiteral("Untitled.ovs"));
    QVERIFY(!f.set.Changed);
    QVERIFY(f.view.rows.isEmpty());
    QVERIFY(f.prompter.prompts.isEmpty());
}

// Columns: the row deleted from A,B,C, the descriptions left, and the expected current index.
// Deleting row 2 leaves A,B, and index 2 no longer exists, so index 1 becomes current. Deleting
// row 0 keeps index 0, which now holds B.
void TestListCommands::deleteRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("current");
    QTest::newRow("last row: the row above becomes current")
        << 2 << QStringList{QStringLiteral("A"), QStringLiteral("B")} << 1;
    QTest::newRow("first row: the same position stays current")
        << 0 << QStringList{QStringLiteral("B"), QStringLiteral("C")} << 0;
    QTest::newRow("middle row") << 1 << QStringList{QStringLiteral("A"), QStringLiteral("C")} << 1;
}

void TestListCommands::deleteRow()
{
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, current);
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Item C gets a join in slot 7 so that a shift can be seen to move the whole item, joins
    // included, and not only its description.
    f.set.item(2).Join[7] = JoinEntry{QStringLiteral("X"), QStringLiteral("T")};
    f.view.selectRow(row);
    f.list.deleteItem();
    QCOMPARE(f.descriptions(), left);
    QCOMPARE(f.view.rows, left);
    QCOMPARE(int(f.set.CurrentItem), current);
    QCOMPARE(f.view.selected, current);
    QCOMPARE(f.view.description, left.at(current));
    QVERIFY(f.set.Changed);
    QVERIFY(f.view.enabling.reportsGroup);
    // The freed place at the old end is empty again.
    QCOMPARE(f.set.item(2), ReportItem{});
    // Only when row 0 or 1 goes does C move to index 1; deleting row 2 removes C itself.
    if (row < 2) // items shift up whole
        QCOMPARE(f.set.item(1).Join[7].alias, QStringLiteral("X"));
}

void TestListCommands::deleteWithoutSelection_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty set") << QStringList{};
    QTest::newRow("two items") << QStringList{QStringLiteral("A"), QStringLiteral("B")};
}

// With no row selected, an empty set and a set of two behave alike: one prompt with no icon, and
// the items and Changed are left as they were.
void TestListCommands::deleteWithoutSelection()
{
    QFETCH(QStringList, items);
    WindowFixture f;
    f.fill(items);
    f.list.deleteItem();
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("Please select a report from this list.")});
    QCOMPARE(f.prompter.prompts.constFirst().icon, PromptIcon::None);
    QCOMPARE(f.descriptions(), items);
    QVERIFY(!f.set.Changed);
}

void TestListCommands::duplicate()
{
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Parameter slot 9 is filled so that the whole-item compare below also covers a late slot of
    // the copied item.
    f.set.item(0).Parameter[9] = ParameterEntry{QStringLiteral("P"), QStringLiteral("V")};
    f.list.press(0, true); // right press: row 0 selected and current
    // The copy is appended after the last item (index 3 of 4) and becomes current.
    f.list.duplicate();
    QCOMPARE(f.set.ItemCount, 4);
    QCOMPARE(f.set.CurrentItem, 3);
    QCOMPARE(f.set.item(3), f.set.item(0));
    QCOMPARE(f.view.rows.at(3), QStringLiteral("A"));
    QVERIFY(f.set.Changed);
}

// A row whose description is empty counts as blank; duplicate refuses it with an Information
// prompt, whereas the delete prompt has no icon.
void TestListCommands::duplicateRefusesABlankRow()
{
    WindowFixture f;
    f.fill({QStringLiteral("A"), QString()});
    f.list.press(1, true);
    f.list.duplicate();
    QCOMPARE(f.set.ItemCount, 2);
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("Please select a report to duplicate.")});
    QCOMPARE(f.prompter.prompts.constFirst().icon, PromptIcon::Information);
}

// Boundary is a gap between rows: 0 lies above row 0, and n lies above row n. A boundary of 9 lies
// past the four rows and lands at the bottom. In "down by one", B moves from row 1 to the gap
// between C and D, giving ACBD. In "up by one", C moves from row 2 to the gap between A and B,
// giving the same order.
void TestListCommands::drop_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("order");
    QTest::newRow("to the top") << 2 << 0 << QStringLiteral("CABD");
    QTest::newRow("to the bottom") << 1 << 9 << QStringLiteral("ACDB");
    QTest::newRow("down by one") << 1 << 3 << QStringLiteral("ACBD");
    QTest::newRow("up by one") << 2 << 1 << QStringLiteral("ACBD");
}

void TestListCommands::drop()
{
    QFETCH(int, from);
    QFETCH(int, boundary);
    QFETCH(QString, order);
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    f.view.selectRow(from); // the list selects the pressed row
    // A left press on an existing row returns true and marks that item as the one the following
    // drop moves.
    QVERIFY(f.list.press(from, false));
    f.list.drop(boundary);
    QCOMPARE(f.descriptions().join(QString()), order);
    QCOMPARE(f.view.rows.join(QString()), order);
    // The moved item is the letter 'A' + from, and its index in the new order is the expected
    // current; for example, from 2 is C, which sits at index 0 in "CABD".
    const int target = int(order.indexOf(QChar(u'A' + from)));
    QCOMPARE(int(f.set.CurrentItem), target);
    QCOMPARE(f.view.selected, target);
    QCOMPARE(f.view.description, QString(QChar(u'A' + from)));
    QVERIFY(f.set.Changed);
}

void TestListCommands::plainClickDisplaysOnly()
{
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B"), QString()});
    f.view.selectRow(1);
    QVERIFY(f.list.press(1, false));
    // Dropping on the boundary just above the pressed row moves nothing, so it acts as a click:
    // the item is displayed with one chooseReport call and the set stays unchanged.
    f.list.drop(1);
    QCOMPARE(f.view.description, QStringLiteral("B"));
    QCOMPARE(f.runtime.count("chooseReport"), 1);
    QVERIFY(!f.set.Changed);

    // A blank row is made current but not displayed.
    f.view.selectRow(2);
    QVERIFY(f.list.press(2, false));
    f.list.drop(2);
    QCOMPARE(f.set.CurrentItem, 2);
    QCOMPARE(f.view.description, QStringLiteral("B"));
    QCOMPARE(f.runtime.count("chooseReport"), 1);
}

void TestListCommands::pressBelowTheLastRowDoesNothing()
{
    WindowFixture f;
    f.fill({QStringLiteral("A")});
    // Row 1 lies past the single row, so both a left and a right press return false and leave the
    // current item and the selection at -1.
    QVERIFY(!f.list.press(1, false));
    QVERIFY(!f.list.press(1, true));
    QCOMPARE(f.set.CurrentItem, -1);
    QCOMPARE(f.view.selected, -1);
}

void TestListCommands::keyboardSelectionIsNotTheCurrentItem()
{
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    f.list.press(0, true);
    // The selection and the current item c now differ: c is row 0 and the selection is row 2.
    f.view.selectRow(2); // arrow keys: the selection moves, c stays
    f.list.moveDown();   // moves item c = 0
    // moveDown followed c: A went from 0 to 1, and c went with it to 1.
    QCOMPARE(f.descriptions().join(QString()), QStringLiteral("BAC"));
    QCOMPARE(f.set.CurrentItem, 1);
    f.view.selectRow(2);
    f.list.deleteItem(); // removes the selected row, not c
    QCOMPARE(f.descriptions().join(QString()), QStringLiteral("BA"));
}

void TestListCommands::moveAtTheEnds()
{
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B")});
    f.list.press(0, true);
    f.list.moveUp();
    f.list.press(1, true);
    f.list.moveDown();
    QCOMPARE(f.descriptions().join(QString()), QStringLiteral("AB"));
    QVERIFY(!f.set.Changed);
}

void TestListCommands::descriptionBox()
{
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B")});
    // CurrentItem is set directly, without selecting a view row, so the first text below arrives
    // while no row is selected.
    f.set.CurrentItem = 1;
    // Without a selected row the box changes no item.
    f.view.setDescriptionText(QStringLiteral("typed"));
    QCOMPARE(f.descriptions().join(u','), QStringLiteral("A,B"));
    f.view.selectRow(0); // the row selected differs from c: row c takes the text
    f.view.setDescriptionText(QStringLiteral("Weekly"));
    QCOMPARE(f.descriptions().join(u','), QStringLiteral("A,Weekly"));
    QCOMPARE(f.view.rows.join(u','), QStringLiteral("A,Weekly"));
    QVERIFY(!f.set.Changed); // only a key press marks the set changed
    f.logic.descriptionKeyPressed();
    QVERIFY(f.set.Changed);
}

// A cancelled choice on an added item removes that item again, so the set is back to two items. No
// prompt is shown, yet Changed stays true.
void TestListCommands::selectReportCancelledRemovesTheNewItem()
{
    WindowFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B")});
    RecordingRuntime::Script cancel;
    cancel.selectFails = true;
    cancel.selectErrorCode = "C";
    // selectFails with code "C" is taken as a cancel: no prompt follows, in both this test and the
    // next.
    f.runtime.scripts.insert(QByteArray(), cancel); // the choice passes an empty report name
    f.selection.selectReportClicked();              // no row selected: an item is added first
    QCOMPARE(f.set.ItemCount, 2);
    QCOMPARE(f.view.rows.size(), 2);
    QCOMPARE(f.descriptions().join(u','), QStringLiteral("A,B"));
    QVERIFY(f.prompter.prompts.isEmpty());
    QVERIFY(f.set.Changed);

    // Add on an empty set, cancelled: the set is empty again.
    WindowFixture g;
    g.runtime.scripts.insert(QByteArray(), cancel);
    // add goes through the same choice, so the same script cancels it.
    g.list.add();
    QCOMPARE(g.set.ItemCount, 0);
    QVERIFY(g.view.rows.isEmpty());
}

// The fixture gave item 0 the report "A report", so a cancel keeps the item and its report. It
// still takes the library the runtime handed back.
void TestListCommands::selectReportCancelledKeepsAnItemWithAReport()
{
    WindowFixture f;
    f.fill({QStringLiteral("A")});
    f.list.press(0, true);
    RecordingRuntime::Script cancel;
    cancel.selectFails = true;
    cancel.selectErrorCode = "C";
    cancel.libraryBack = "/lib/other.toml";
    f.runtime.scripts.insert(QByteArray(), cancel);
    f.selection.SelectReportForItem();
    QCOMPARE(f.set.ItemCount, 1);
    QCOMPARE(f.set.item(0).RI_REPORT, QStringLiteral("A report"));
    QCOMPARE(f.set.item(0).RI_LIBRARY, QStringLiteral("/lib/other.toml"));
    QVERIFY(f.prompter.prompts.isEmpty());

    // Any other code is reported with the library.
    cancel.selectErrorCode = "L";
    f.runtime.scripts.insert(QByteArray(), cancel);
    f.selection.SelectReportForItem();
    // The message quotes the error number the code produces and the library returned by the
    // cancelled choice; the dialog is Critical with OK and Cancel.
    QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Error 76 reading /lib/other.toml")});
    QCOMPARE(f.prompter.prompts.constFirst().icon, PromptIcon::Critical);
    QCOMPARE(f.prompter.prompts.constFirst().buttons, PromptButtons::OkCancel);
}

// The description "Sales" keeps the capital of the report name "Sales.Summary", cut before the
// dot. It is not taken from the library file name "sales".
void TestListCommands::selectReportTakesTheBaseName()
{
    WindowFixture f;
    RecordingRuntime::Script chosen;
    chosen.libraryBack = "/lib/sales.toml";
    chosen.reportBack = "Sales.Summary";
    f.runtime.scripts.insert(QByteArray(), chosen);
    f.list.add();
    QCOMPARE(f.set.ItemCount, 1);
    const ReportItem &item = f.set.item(0);
    QCOMPARE(item.Description, QStringLiteral("Sales"));
    QCOMPARE(item.RI_REPORT, QStringLiteral("Sales.Summary"));
    QCOMPARE(item.RI_LIBRARY, QStringLiteral("/lib/sales.toml"));
    QCOMPARE(f.view.rows, QStringList{QStringLiteral("Sales")});
    QCOMPARE(f.view.report, QStringLiteral("Sales.Summary"));
    QVERIFY(f.view.enabling.reportsGroup);
}

void TestListCommands::fillBoxesShowsTheItem()
{
    WindowFixture f;
    // The spaces around the description let the test check the trimming done when the item is
    // shown.
    f.fill({QStringLiteral(" Weekly ")});
    ReportItem &item = f.set.item(0);
    item.RI_LIBRARY = QStringLiteral("/home/user/reports/a/very/long/folder/name/library.toml");
    item.RI_MASTER = QStringLiteral("ORDERS");
    RecordingRuntime::Script saved;
    saved.dataSource = "demo.sqlite";
    saved.filter = "AMT > 0";
    saved.masterTable = "ORDERS";
    // The script key must match RI_REPORT byte for byte, two spaces included, for the saved
    // settings below to come from it.
    f.runtime.scripts.insert("Weekly  report", saved);
    item.RI_REPORT = QStringLiteral("Weekly  report");
    f.list.press(0, true);
    QCOMPARE(f.view.description, QStringLiteral("Weekly"));
    QCOMPARE(item.Description, QStringLiteral("Weekly")); // trimmed back, not "changed"
    QVERIFY(!f.set.Changed);
    // The 55-character library is shown shortened with "..." to fewer than 50 characters, while
    // the item keeps the full path.
    QVERIFY(f.view.library.size() < 50);
    QVERIFY(f.view.library.contains(QStringLiteral("...")));
    QCOMPARE(item.RI_LIBRARY.size(), 55);
    QVERIFY(f.view.ticks[int(Indicator::MasterInfo)]);
    // Showing the item reads the report's saved settings through the runtime into selection.Saved,
    // ends the report with endReport, and clears the busy state.
    QCOMPARE(f.selection.Saved.DataSource, QStringLiteral("demo.sqlite"));
    QCOMPARE(f.selection.Saved.RI_FILTER, QStringLiteral("AMT > 0"));
    QCOMPARE(f.runtime.count("endReport") >= 1, true);
    QVERIFY(!f.view.busy);
}

void TestListCommands::fillBoxesWithAFieldTooLong_data()
{
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<bool>("refused");
    // An absolute path to a database file is longer than a login field.
    QTest::newRow("database path of 70 bytes")
        << QStringLiteral("/home/someone/projects/reports/customers/databases/orders-2026.sqlite")
        << false;
    // A 300-character data source is refused with a "Program Error" prompt; the 70-byte path in
    // the row above is passed on.
    QTest::newRow("data source past its buffer") << QString(300, u'x') << true;
}

// The boxes always show the item that was clicked, also when its report cannot be opened,
// so that typing a description changes that item and not the one shown before.
void TestListCommands::fillBoxesWithAFieldTooLong()
{
    QFETCH(QString, dataSource);
    QFETCH(bool, refused);
    WindowFixture f;
    f.fill({QStringLiteral("First"), QStringLiteral("Second")});
    f.set.item(1).DataSource = dataSource;
    // Row 0 is shown first so that the asserts after the second press prove the boxes moved to
    // Second even when its report was refused.
    f.list.press(0, true);
    QCOMPARE(f.view.report, QStringLiteral("First report"));

    f.list.press(1, true);
    QCOMPARE(f.prompter.prompts.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(f.prompter.prompts.at(0).title, QStringLiteral("Program Error"));
    else
        QCOMPARE(f.runtime.args("chooseReport", 1).at(7), dataSource.toUtf8());
    QCOMPARE(f.set.CurrentItem, std::int16_t(1));
    QCOMPARE(f.view.report, QStringLiteral("Second report"));
    QCOMPARE(f.view.description, QStringLiteral("Second"));
    f.view.setDescriptionText(QStringLiteral("Renamed"));
    QCOMPARE(f.descriptions(), QStringList({QStringLiteral("First"), QStringLiteral("Renamed")}));
}

void TestListCommands::savedSettingsReadErrors()
{
    WindowFixture f;
    f.fill({QStringLiteral("A")});
    RecordingRuntime::Script failing;
    // errorPending -1 with code "R" makes the runtime report "no connection" on each read that
    // checks for an error.
    failing.errorPending = -1;
    failing.errorCode = "R";
    failing.errorMessage = "no connection";
    failing.masterTable = "ORDERS";
    f.runtime.scripts.insert("A report", failing);
    f.list.press(0, true);
    // One collected message; the master table read did not fail (it returned 0).
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("Errors encountered in GetReportSettings\r"
                                        "\rno connection"
                                        "\rno connection getFilter"
                                        "\rno connection GetFirstJoinInfo")});
    // The errors collected while reading come in one Exclamation prompt under a
    // "GetReportSettings" header; the master table is still stored.
    QCOMPARE(f.prompter.prompts.constFirst().icon, PromptIcon::Exclamation);
    QCOMPARE(f.selection.Saved.RI_MASTER, QStringLiteral("ORDERS"));
    // The first join read already failed, so the loop over the following joins never starts.
    QCOMPARE(f.runtime.count("getNextJoinInfo"), 0);
    QCOMPARE(f.view.description, QStringLiteral("A")); // the item is shown all the same
}

// SelectTable and SelectDataSource pass their QByteArrays to the runtime as buffers, each followed
// by its size. The arrays come back grown to that size, 256 for the table and 255 for the data
// source. TrimAtNull reads them up to the first null. The source is passed without its surrounding
// spaces.
void TestListCommands::tableDialogBuffers()
{
    WindowFixture f;
    QByteArray table("CUSTOMERS");
    QByteArray source("  demo.sqlite ");
    f.selection.SelectTable(7, table, source, QStringLiteral("main"));
    const QList<QByteArray> args = f.runtime.args("chooseTable");
    QCOMPARE(args,
             QList<QByteArray>({"7", "CUSTOMERS", "256", "demo.sqlite", "255", "main", "50"}));
    QCOMPARE(table.size(), 256);
    QCOMPARE(TrimAtNull(table), QStringLiteral("CUSTOMERS"));
    QCOMPARE(TrimAtNull(source), QStringLiteral("demo.sqlite"));
    QByteArray chosen("odbc:Sales");
    f.selection.SelectDataSource(7, chosen);
    QCOMPARE(f.runtime.args("chooseDataSource"), QList<QByteArray>({"7", "odbc:Sales", "255"}));
    QCOMPARE(chosen.size(), 255);
}

// Rows: joins the runtime holds, indexes whose next-join read fails, aliases stored before the
// first empty one, next-join calls counted, and failure notes. 25 joins give 21 stored and 21
// calls, so reading stops at 21. With joins 2 and 3 failing, aliases 0 and 1 are kept, slots 2 and
// 3 stay empty, and reading still goes on through all 5 joins.
void TestListCommands::savedJoins_data()
{
    QTest::addColumn<int>("joinCount");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<int>("stored"); // aliases kept before the first empty one
    QTest::addColumn<int>("nextCalls");
    QTest::addColumn<int>("notes");
    QTest::newRow("none") << 0 << QList<int>{} << 0 << 1 << 0;
    QTest::newRow("three") << 3 << QList<int>{} << 3 << 3 << 0;
    QTest::newRow("more than 21") << 25 << QList<int>{} << 21 << 21 << 0;
    QTest::newRow("a failing read does not end the list") << 5 << QList<int>{2, 3} << 2 << 5 << 2;
}

void TestListCommands::savedJoins()
{
    QFETCH(int, joinCount);
    QFETCH(QList<int>, failing);
    QFETCH(int, stored);
    QFETCH(int, nextCalls);
    QFETCH(int, notes);
    JoinRuntime runtime;
    for (int i = 0; i < joinCount; ++i)
        runtime.joins.append({"T" + QByteArray::number(i), "A" + QByteArray::number(i)});
    runtime.failingNext = QSet<int>(failing.begin(), failing.end());
    // The objects are wired by hand rather than through WindowFixture, so that RuntimeAccess reads
    // from the JoinRuntime above.
    AppSettings settings;
    RecordingPrompter prompter;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    FakeMainView view;
    WindowLogic logic(set, settings, prompter, view);
    ReportSelection selection(logic, access);
    selection.GetReportSettings(1);

    int kept = 0;
    // Counts filled alias slots from the first one up to the first empty one, never past
    // kJoinCount.
    while (kept < SavedReportSettings::kJoinCount && !selection.Saved.JoinAlias[kept].isEmpty())
        ++kept;
    QCOMPARE(kept, stored);
    QCOMPARE(runtime.nextCalls, nextCalls);
    if (joinCount > 4)
        QCOMPARE(selection.Saved.JoinTable[4], QStringLiteral("T4")); // after the failures
    if (joinCount > 21)
        QCOMPARE(selection.Saved.JoinAlias[20], QStringLiteral("A20"));
    const QString message = prompter.texts().value(0);
    // Each failing read adds one "\rbad join getNextJoinInfo" note to one collected message, shown
    // in one prompt only when a read failed.
    QCOMPARE(int(message.count(QStringLiteral("\rbad join getNextJoinInfo"))), notes);
    QCOMPARE(prompter.prompts.size(), notes ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestListCommands)
#include "tst_listcommands.moc"
