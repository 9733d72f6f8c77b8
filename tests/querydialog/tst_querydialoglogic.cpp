/*
 * Tests the Query Settings dialog's rules as plain functions, with no window. Covers which
 * controls show for a usage code and mode, how the scroll bar follows an added row, which row lies
 * under a height, and how the Not choice flips. Also covers reading a report item's filter into
 * rows or free text and writing edited rows or text back, including each refusal. Further cases
 * check the 2000-byte limit once a saved query is combined, and copying one item's query across a
 * report set. Each `_data` slot fills a table that its twin slot reads row by row with QFETCH.
 */
#include "appsettings.h"
#include "querydialoglogic.h"
#include "recordingprompter.h"
#include "reportitem.h"
#include "reportset.h"

#include <QTest>

using namespace orv;
using namespace orv::querydialog;

// These declarations let QTest::addColumn and QFETCH carry these types as table columns.
Q_DECLARE_METATYPE(QList<orv::QueryRow>)
Q_DECLARE_METATYPE(orv::querydialog::Controls)
Q_DECLARE_METATYPE(orv::querydialog::Scroll)

namespace {

// Flattens rows into one string so a QCOMPARE failure prints both lists whole. For example, row
// CUSTNO > 100 becomes "[|CUSTNO|>|100]", a negated row puts "Not" in the first slot, and an empty
// list gives an empty string.
QString describe(const QList<QueryRow> &rows)
{
    QStringList out;
    for (const QueryRow &r : rows)
        out.append(QStringLiteral("[%1|%2|%3|%4]")
                       .arg(r.negated ? QStringLiteral("Not") : QString(), r.field, r.op, r.value));
    return out.join(u' ');
}

// The arguments come in the order field, op, value, negated, while QueryRow is built as field,
// negated, op, value. Keep that mapping if either side changes.
QueryRow row(const QString &field, const QString &op, const QString &value = {},
             bool negated = false)
{
    return QueryRow{field, negated, op, value};
}

} // namespace

// The Query Settings dialog's rules, without a window.
class TestQueryDialogLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showControls_data();
    void showControls();
    void scrollAfterAdd_data();
    void scrollAfterAdd();
    void rowAtHeight_data();
    void rowAtHeight();
    void toggleNot();
    void load_data();
    void load();
    void store_data();
    void store();
    void combinedQueryMustFit();
    void copyQueries();
};

void TestQueryDialogLogic::showControls_data()
{
    // The usage is a one-letter code and advanced picks free-text mode over rows.
    QTest::addColumn<char>("usage");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<Controls>("expected");

    const Controls hidden{}; // everything hidden, the free text left as it was
    Controls rows;
    // Under 'C' and 'O' in row mode the panel and its buttons show, the free text box is hidden,
    // and both the free text and the rows are cleared.
    rows.rowPanel = rows.addRemove = rows.advancedBox = rows.runtimeLabel = rows.hint = true;
    rows.freeText = false;
    rows.clearFreeText = rows.clearRows = true;
    Controls text;
    // In free-text mode the panel and Add/Remove stay hidden and nothing is cleared, while the
    // text box is laid over the panel.
    text.advancedBox = text.runtimeLabel = text.hint = true;
    text.freeText = true;
    text.freeTextOverPanel = true;

    // 'S', 'E' and an unknown code get the all-hidden set in both modes.
    for (char usage : {'S', 'E', '?'}) {
        QTest::addRow("%c rows", usage) << usage << false << hidden;
        QTest::addRow("%c free text", usage) << usage << true << hidden;
    }
    for (char usage : {'C', 'O'}) {
        QTest::addRow("%c rows: reset, free text emptied", usage) << usage << false << rows;
        QTest::addRow("%c free text over the panel", usage) << usage << true << text;
    }
    // A zero code is handled like any unknown code.
    QTest::newRow("no code") << char(0) << false << hidden;
}

void TestQueryDialogLogic::showControls()
{
    QFETCH(char, usage);
    QFETCH(bool, advanced);
    QFETCH(Controls, expected);
    // Each flag is compared on its own, so a failure names the flag that differs.
    const Controls got = ShowControls(usage, advanced);
    QCOMPARE(got.rowPanel, expected.rowPanel);
    QCOMPARE(got.addRemove, expected.addRemove);
    QCOMPARE(got.advancedBox, expected.advancedBox);
    QCOMPARE(got.runtimeLabel, expected.runtimeLabel);
    QCOMPARE(got.hint, expected.hint);
    QCOMPARE(got.freeText, expected.freeText);
    QCOMPARE(got.freeTextOverPanel, expected.freeTextOverPanel);
    QCOMPARE(got.clearFreeText, expected.clearFreeText);
    QCOMPARE(got.clearRows, expected.clearRows);
}

// Rows of 20 in a panel of 100 (5 whole rows fit).
void TestQueryDialogLogic::scrollAfterAdd_data()
{
    // Scroll values are written as {maximum, enabled, value}, the order compared in
    // scrollAfterAdd.
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("panelHeight");
    QTest::addColumn<Scroll>("current");
    QTest::addColumn<Scroll>("expected");

    QTest::newRow("first row") << 1 << 100 << Scroll{1, false, 1} << Scroll{1, false, 1};
    QTest::newRow("fifth row just fits") << 5 << 100 << Scroll{1, false, 1} << Scroll{1, false, 1};
    // Six rows of 20 need 120 in a panel of 100. The maximum becomes 6 − 5 + 1 = 2, and the value
    // moves to 2 so the sixth row sits at the bottom.
    QTest::newRow("sixth row scrolls into view")
        << 6 << 100 << Scroll{1, false, 1} << Scroll{2, true, 2};
    QTest::newRow("seventh row while scrolled")
        << 7 << 100 << Scroll{2, true, 2} << Scroll{3, true, 3};
    // The result does not depend on where the bar was: from value 1 it still jumps to the maximum,
    // 3.
    QTest::newRow("seventh row while at the top")
        << 7 << 100 << Scroll{2, true, 1} << Scroll{3, true, 3};
    // A height of 110 still holds only 5 whole rows, so the result matches the panel of 100.
    QTest::newRow("a panel with a partial row")
        << 6 << 110 << Scroll{1, false, 1} << Scroll{2, true, 2};
    // Four rows fit in 100, so the bar turns off and drops back to maximum 1 even though it was
    // on.
    QTest::newRow("a row added after removals fits again")
        << 4 << 100 << Scroll{1, true, 1} << Scroll{1, false, 1};
}

void TestQueryDialogLogic::scrollAfterAdd()
{
    QFETCH(int, rowCount);
    QFETCH(int, panelHeight);
    QFETCH(Scroll, current);
    QFETCH(Scroll, expected);
    const Scroll got = querydialog::scrollAfterAdd(rowCount, 20, panelHeight, current);
    QCOMPARE(got.maximum, expected.maximum);
    QCOMPARE(got.enabled, expected.enabled);
    QCOMPARE(got.value, expected.value);
    // The new row is the lowest visible one when the bar scrolls.
    if (got.enabled)
        QVERIFY(rowTop(rowCount, got.value, 20) + 20 <= panelHeight);
}

void TestQueryDialogLogic::rowAtHeight_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("scrollValue");
    QTest::addColumn<int>("expected");

    // Row n lies at (n - value) * 20 .. + 20; the first match from row 1 wins a border.
    QTest::newRow("top of row 1") << 0 << 3 << 1 << 1;
    // With y = 30, row 2 spans 20..40 at value 1.
    QTest::newRow("inside row 2") << 30 << 3 << 1 << 2;
    QTest::newRow("border 1|2 goes to 1") << 20 << 3 << 1 << 1;
    // Three rows at value 1 cover 0..60, so y = 70 hits no row and gives 0.
    QTest::newRow("below the last row") << 70 << 3 << 1 << 0;
    QTest::newRow("no rows") << 5 << 0 << 1 << 0;
    // At value 2, row 2 starts at 0, so y = 5 falls in it.
    QTest::newRow("scrolled by one: top is row 2") << 5 << 3 << 2 << 2;
}

void TestQueryDialogLogic::rowAtHeight()
{
    QFETCH(int, y);
    QFETCH(int, rowCount);
    QFETCH(int, scrollValue);
    QFETCH(int, expected);
    QCOMPARE(querydialog::rowAtHeight(y, rowCount, scrollValue, 20), expected);
}

void TestQueryDialogLogic::toggleNot()
{
    // The values 0 and 1 swap.
    QCOMPARE(querydialog::toggleNot(0), 1);
    QCOMPARE(querydialog::toggleNot(1), 0);
    QCOMPARE(querydialog::toggleNot(-1), -1); // nothing chosen stays so
}

void TestQueryDialogLogic::load_data()
{
    // The usage is an int so that −1 can stand for an item with no usage code.
    QTest::addColumn<int>("usage");
    QTest::addColumn<int>("advanced");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("usageIndex");
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<QList<QueryRow>>("rows");
    QTest::addColumn<QString>("failure");

    const QStringList fields{QStringLiteral("CUSTNO"), QStringLiteral("STATE")};
    // Under 'O' the filter splits at .AND. into rows. "Not InList(STATE,'CA','NY')>0" becomes a
    // negated InList row whose value is the list. 'O' maps to list index 2, 'C' to 1, and 'S',
    // absent or unknown codes to 0.
    QTest::newRow("rows") << int('O') << 0
                          << QStringLiteral("CUSTNO > 100 .AND.  Not InList(STATE,'CA','NY')>0")
                          << fields << 2 << QString()
                          << QList<QueryRow>{row(QStringLiteral("CUSTNO"), QStringLiteral(">"),
                                                 QStringLiteral("100")),
                                             row(QStringLiteral("STATE"), QStringLiteral("InList"),
                                                 QStringLiteral("'CA','NY'"), true)}
                          << QString();
    // In advanced mode the filter only goes to the free text, trimmed, and no rows are built.
    QTest::newRow("free text is trimmed, never read into rows")
        << int('C') << 1 << QStringLiteral("  CUSTNO > 1 .OR. X  ") << fields << 1
        << QStringLiteral("CUSTNO > 1 .OR. X") << QList<QueryRow>{} << QString();
    QTest::newRow("free text under S stays")
        << int('S') << 1 << QStringLiteral("A = 1") << fields << 0 << QStringLiteral("A = 1")
        << QList<QueryRow>{} << QString();
    QTest::newRow("absent code: Use Saved Query")
        << -1 << 0 << QString() << fields << 0 << QString() << QList<QueryRow>{} << QString();
    QTest::newRow("unknown code: Use Saved Query")
        << int('x') << 0 << QString() << fields << 0 << QString() << QList<QueryRow>{} << QString();
    // Reading stops at the first unknown field. Rows read before it are kept and the failure names
    // the field.
    QTest::newRow("field not in the list: rows before stay")
        << int('O') << 0 << QStringLiteral("CUSTNO > 1 .AND. PRICE < 2 .AND. STATE = 'CA'")
        << fields << 2 << QString()
        << QList<QueryRow>{row(QStringLiteral("CUSTNO"), QStringLiteral(">"), QStringLiteral("1"))}
        << QStringLiteral("The field \"PRICE\" is not in the field list in Query/Load.");
    // With no field list, every field is unknown, so even the first condition fails.
    QTest::newRow("report could not be opened: empty field list")
        << int('O') << 0 << QStringLiteral("CUSTNO > 1") << QStringList{} << 2 << QString()
        << QList<QueryRow>{}
        << QStringLiteral("The field \"CUSTNO\" is not in the field list in Query/Load.");
    // The InList part lacks its comma. The row read before it survives and the failure quotes the
    // whole unreadable part.
    QTest::newRow("unreadable part")
        << int('C') << 0 << QStringLiteral("CUSTNO > 1 .AND. InList(STATE)>0") << fields << 1
        << QString()
        << QList<QueryRow>{row(QStringLiteral("CUSTNO"), QStringLiteral(">"), QStringLiteral("1"))}
        << QStringLiteral("Cannot read the condition \"InList(STATE)>0\": a comma must follow "
                          "the field in Query/Load.");
}

void TestQueryDialogLogic::load()
{
    QFETCH(int, usage);
    QFETCH(int, advanced);
    QFETCH(QString, filter);
    QFETCH(QStringList, fields);
    QFETCH(int, usageIndex);
    QFETCH(QString, freeText);
    QFETCH(QList<QueryRow>, rows);
    QFETCH(QString, failure);

    // Only usage, mode and filter are set; everything else in the item keeps its defaults.
    ReportItem item;
    item.RI_QUERY = std::int16_t(usage);
    item.AdvancedFilter = std::int16_t(advanced);
    item.RI_FILTER = filter;
    // The saved query is passed with blanks around it and must come back trimmed in every case.
    // Failure prompts carry the title "OrvantaS32" and no icon.
    const Load got = loadQuery(item, QStringLiteral("  REGION = @Region "), fields);
    QCOMPARE(got.usageIndex, usageIndex);
    QCOMPARE(got.advanced, advanced != 0);
    QCOMPARE(got.freeText, freeText);
    QCOMPARE(got.savedFilter, QStringLiteral("REGION = @Region"));
    QCOMPARE(describe(got.rows), describe(rows));
    QCOMPARE(got.failure.has_value(), !failure.isEmpty());
    if (got.failure) {
        QCOMPARE(got.failure->text, failure);
        QCOMPARE(got.failure->title, QStringLiteral("OrvantaS32"));
        QCOMPARE(got.failure->icon, PromptIcon::None);
    }
}

void TestQueryDialogLogic::store_data()
{
    QTest::addColumn<char>("usage");
    QTest::addColumn<bool>("freeTextMode");
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<QList<QueryRow>>("rows");
    QTest::addColumn<QString>("stored");  // RI_FILTER after OK
    QTest::addColumn<QString>("refusal"); // the message instead, nothing stored

    const QString please = QStringLiteral(
        "Please provide a query, or select 'Use Saved Query' in the Query Usage list box.");
    // Stored, these rows join with " .AND. ". The negated row adds " Not ", which gives the double
    // blank in the expected text.
    const QList<QueryRow> two{
        row(QStringLiteral("CUSTNO"), QStringLiteral(">"), QStringLiteral("100")),
        row(QStringLiteral("STATE"), QStringLiteral("InList"), QStringLiteral("'CA','NY'"), true)};
    QTest::newRow("O rows") << 'O' << false << QString() << two
                            << QStringLiteral("CUSTNO > 100 .AND.  Not InList(STATE,'CA','NY')>0")
                            << QString();
    // In free-text mode the rows are ignored, so empty text is refused under 'O' even though rows
    // exist.
    QTest::newRow("O text empty") << 'O' << true << QString() << two << QString() << please;
    // Under 'O' blanks count as a query and are stored untouched. Under 'C' the same blanks are
    // refused, as the cases below show.
    QTest::newRow("O text of blanks is stored as typed")
        << 'O' << true << QStringLiteral("   ") << QList<QueryRow>{} << QStringLiteral("   ")
        << QString();
    QTest::newRow("C no rows") << 'C' << false << QString() << QList<QueryRow>{} << QString()
                               << please;
    const QString combine = QStringLiteral(
        "Combining needs a query of its own: choose a field in a row, or type the query.");
    // A single row with no field chosen gives 'C' nothing of its own to combine.
    QTest::newRow("C one row without field")
        << 'C' << false << QString() << QList<QueryRow>{QueryRow{}} << QString() << combine;
    QTest::newRow("C free text of blanks")
        << 'C' << true << QStringLiteral(" \t ") << QList<QueryRow>{} << QString() << combine;
    // Line breaks turn into blanks before the check, so this text is as empty as plain blanks.
    QTest::newRow("C free text of line breaks")
        << 'C' << true << QStringLiteral("\n\r\n") << QList<QueryRow>{} << QString() << combine;
    // Under 'S' the rows' text is still written to the filter.
    QTest::newRow("S keeps the rows' text") << 'S' << false << QString() << two
                                            << QStringLiteral("CUSTNO > 100 .AND.  Not "
                                                              "InList(STATE,'CA','NY')>0")
                                            << QString();
    // 'E' accepts an empty query and stores an empty filter.
    QTest::newRow("E with nothing")
        << 'E' << true << QString() << QList<QueryRow>{} << QString() << QString();
    const QString setFile = QStringLiteral("The query cannot contain \"::\" (two colons in a "
                                           "row) or line breaks: the set file could not keep "
                                           "it.");
    QTest::newRow("free text with ::")
        << 'O' << true << QStringLiteral("A = 'x::y'") << QList<QueryRow>{} << QString() << setFile;
    // Each break becomes one blank. The CR LF pair and a lone CR each give one blank too.
    QTest::newRow("free text on two lines: the break is a blank")
        << 'O' << true << QStringLiteral("A = 1\n.AND. B = 2") << QList<QueryRow>{}
        << QStringLiteral("A = 1 .AND. B = 2") << QString();
    QTest::newRow("CR LF is one blank")
        << 'C' << true << QStringLiteral("A = 1\r\n.AND.\rB = 2") << QList<QueryRow>{}
        << QStringLiteral("A = 1 .AND. B = 2") << QString();
    const QString tooLong = QStringLiteral("The query is too long: %1 bytes, and the runtime "
                                           "takes at most 2000.");
    // 5 + 1994 + 1 = 2000 ASCII characters, so 2000 bytes.
    const QString x2000 = QStringLiteral("A = '") + QString(1994, u'x') + u'\'';
    QTest::newRow("2000 bytes fit")
        << 'O' << true << x2000 << QList<QueryRow>{} << x2000 << QString();
    // The limit is checked on the trimmed text, yet the text is stored with its blanks.
    QTest::newRow("blanks around do not count")
        << 'O' << true << QStringLiteral("  ") + x2000 + QStringLiteral("  ") << QList<QueryRow>{}
        << QStringLiteral("  ") + x2000 + QStringLiteral("  ") << QString();
    QTest::newRow("2001 bytes") << 'O' << true << x2000 + u'1' << QList<QueryRow>{} << QString()
                                << tooLong.arg(2001);
    // U+00E9 takes two bytes in UTF-8, giving 5 + 2000 + 1 = 2006 bytes from 1006 characters.
    QTest::newRow("bytes, not characters")
        << 'O' << true << QStringLiteral("A = '") + QString(1000, QChar(0xE9)) + u'\''
        << QList<QueryRow>{} << QString() << tooLong.arg(2006);
    // "A = " plus 2000 digits gives 2004 bytes from the rows' text.
    QTest::newRow("rows over the limit")
        << 'O' << false << QString()
        << QList<QueryRow>{row(QStringLiteral("A"), QStringLiteral("="), QString(2000, u'1'))}
        << QString() << tooLong.arg(2004);
    QTest::newRow("row value with ::")
        << 'C' << false << QString()
        << QList<QueryRow>{row(QStringLiteral("A"), QStringLiteral("="), QStringLiteral("'::'"))}
        << QString() << setFile;
}

void TestQueryDialogLogic::store()
{
    QFETCH(char, usage);
    QFETCH(bool, freeTextMode);
    QFETCH(QString, freeText);
    QFETCH(QList<QueryRow>, rows);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);

    // Every case starts from 'S' with "OLD = 1". A refusal must leave that item exactly as it was.
    ReportItem item;
    item.RI_QUERY = 'S';
    item.RI_FILTER = QStringLiteral("OLD = 1");
    // The mode flag starts opposite to the mode being stored, so a successful store is seen to
    // rewrite it.
    item.AdvancedFilter = freeTextMode ? 0 : 1;
    const ReportItem before = item;
    // A prompt comes back only on refusal. On success the item is written and nothing is returned.
    const std::optional<Prompt> got = storeQuery(item, usage, freeTextMode, freeText, rows);
    if (!refusal.isEmpty()) {
        QVERIFY(got.has_value());
        QCOMPARE(got->text, refusal);
        QCOMPARE(got->title, QStringLiteral("Orvanta"));
        QCOMPARE(got->buttons, PromptButtons::Ok);
        // Refusals may use either icon, but always a single OK button under the title "Orvanta".
        QVERIFY(got->icon == PromptIcon::Critical || got->icon == PromptIcon::Exclamation);
        QVERIFY(item == before);
        return;
    }
    QVERIFY(!got.has_value());
    QCOMPARE(item.RI_QUERY, std::int16_t(usage));
    QCOMPARE(item.RI_FILTER, stored);
    QCOMPARE(item.AdvancedFilter, std::int16_t(freeTextMode ? 1 : 0));
}

void TestQueryDialogLogic::combinedQueryMustFit()
{
    // "(own) AND (saved)" is what the runtime gets: 9 bytes around the two queries.
    const QString own = QStringLiteral("A = 1");
    // The saved query gets 2000 − 9 − 5 = 1986 bytes, so "(A = 1) AND (" (13), the saved query
    // (1986) and ")" (1) total exactly 2000.
    const QString fits = QString(2000 - 9 - own.size(), u'x');
    QCOMPARE(combinedQuery(own, fits).toUtf8().size(), 2000);
    // Both parts are trimmed before wrapping.
    QCOMPARE(combinedQuery(QStringLiteral(" A = 1 "), QStringLiteral(" B ")),
             QStringLiteral("(A = 1) AND (B)"));
    // A blank saved query adds nothing, and the own query comes back unwrapped.
    QCOMPARE(combinedQuery(own, QStringLiteral("  ")), own);

    ReportItem item;
    // The sixth argument is the saved query. It counts toward the limit, but only the own query is
    // stored.
    QVERIFY(!storeQuery(item, 'C', true, own, {}, fits));
    QCOMPARE(item.RI_FILTER, own);
    item = ReportItem{};
    // One byte over refuses the store and names the combined length.
    const std::optional<Prompt> refused = storeQuery(item, 'C', true, own, {}, fits + u'x');
    QVERIFY(refused);
    QCOMPARE(refused->text, QStringLiteral("The query is too long: 2001 bytes with the saved "
                                           "query, and the runtime takes at most 2000."));
    QVERIFY(item == ReportItem{});
    // Overriding leaves the saved query out of the count.
    QVERIFY(!storeQuery(item, 'O', true, own, {}, fits + u'x'));
}

void TestQueryDialogLogic::copyQueries()
{
    AppSettings settings;
    test::RecordingPrompter prompter;
    ReportSet set(settings, prompter);
    // A fresh set with three items, of which item 1 holds the query to copy.
    set.NewSet();
    for (int i = 0; i < 3; ++i)
        QVERIFY(set.NewItem());
    QCOMPARE(set.ItemCount, std::int16_t(3));
    set.item(0).AdvancedFilter = 1;
    set.item(1).RI_QUERY = 'O';
    set.item(1).RI_FILTER = QStringLiteral("CUSTNO > 100");
    set.item(1).AdvancedFilter = 0;
    set.item(2).RI_QUERY = 'E';
    set.item(2).AdvancedFilter = 1;
    // RI_MASTER is outside the query settings and must survive the copy.
    set.item(2).RI_MASTER = QStringLiteral("KEEP");
    set.CurrentItem = 1;
    // Changed starts false so that the copy's marking can be seen.
    set.Changed = false;

    // The current item's usage and filter go to every item, its own included. Each item keeps its
    // own AdvancedFilter, and the set is marked changed.
    const std::optional<Prompt> message = querydialog::copyQueries(set);
    QVERIFY(message.has_value());
    QCOMPARE(message->text, QStringLiteral("Query settings copied to all report items."));
    QCOMPARE(message->icon, PromptIcon::Information);
    QCOMPARE(message->title, QStringLiteral("Orvanta"));
    QVERIFY(set.Changed);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(set.item(i).RI_QUERY, std::int16_t('O'));
        QCOMPARE(set.item(i).RI_FILTER, QStringLiteral("CUSTNO > 100"));
    }
    QCOMPARE(set.item(0).AdvancedFilter, std::int16_t(1));
    QCOMPARE(set.item(1).AdvancedFilter, std::int16_t(0));
    QCOMPARE(set.item(2).AdvancedFilter, std::int16_t(1));
    QCOMPARE(set.item(2).RI_MASTER, QStringLiteral("KEEP"));

    // With no current item the call returns no prompt.
    set.CurrentItem = -1;
    QVERIFY(!querydialog::copyQueries(set).has_value());
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQueryDialogLogic)
#include "tst_querydialoglogic.moc"
