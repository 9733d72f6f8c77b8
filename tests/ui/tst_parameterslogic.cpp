/*
 * Tests the static row helpers of ParametersDialogLogic and the copyParameters function. Each case
 * is written as "NAME=value" strings: fillSlots writes them into a ReportItem's Parameter slots,
 * and slotsOf reads the filled slots back. rowsFor turns an item's slots into dialog rows, and
 * store writes rows back into the item. refusal and addRowRefusal decide whether rows may be
 * stored or added. copyParameters spreads item 0's parameters over the other items of a
 * WindowFixture set and returns the report text that is compared.
 */
#include "parametersdialoglogic.h"
#include "uitestfixture.h"

#include <QTest>

using namespace orv;
using namespace orv::test;

using Rows = QList<ParametersDialogLogic::Row>;
using Items = QList<QStringList>;

namespace {

// "NAME=value" per filled slot, in slot order; an empty entry leaves the slot empty.
void fillSlots(ReportItem &item, const QStringList &slots)
{
    for (int i = 0; i < slots.size(); ++i) {
        // The split is at the first '=', so a value may contain more of them. A string without
        // '=', the empty one included, gives an empty entry, which places a gap. Slots past the
        // list are left as they were, so callers start from a fresh item.
        const qsizetype eq = slots.at(i).indexOf(u'=');
        item.Parameter[i] = eq < 0 ? ParameterEntry{}
                                   : ParameterEntry{slots.at(i).left(eq), slots.at(i).mid(eq + 1)};
    }
}

// Slots with both name and value empty are skipped, so "A=1", gap, "C=3" reads back as just A=1
// and C=3, and gaps never show in an expected list.
QStringList slotsOf(const ReportItem &item)
{
    QStringList out;
    for (const ParameterEntry &p : item.Parameter) {
        if (!p.name.isEmpty() || !p.value.isEmpty())
            out.append(p.name + u'=' + p.value);
    }
    return out;
}

// Builds ten entries, prefix0=x through prefix9=x, enough to fill an item up to the ten-parameter
// limit.
QStringList tenSlots(const QString &prefix)
{
    QStringList out;
    for (int i = 0; i < 10; ++i)
        out.append(QStringLiteral("%1%2=x").arg(prefix).arg(i));
    return out;
}

} // namespace

class TestParametersLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsFor_data();
    void rowsFor();
    void rowLimit();
    void store_data();
    void store();
    void refusal_data();
    void refusal();
    void copy_data();
    void copy();
    void copyMarksTheSetChanged();
};

void TestParametersLogic::rowsFor_data()
{
    QTest::addColumn<QStringList>("slots");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("no parameters: one empty row") << QStringList{} << Rows{{}};
    QTest::newRow("two") << QStringList{QStringLiteral("Region=East"), QStringLiteral("Year=2025")}
                         << Rows{{QStringLiteral("Region"), QStringLiteral("East")},
                                 {QStringLiteral("Year"), QStringLiteral("2025")}};
    // rowsFor stops at the first empty name, so C=3 after the gap gets no row. An item with no
    // parameters still gets one empty row.
    QTest::newRow("the first empty name ends the list")
        << QStringList{QStringLiteral("A=1"), QString(), QStringLiteral("C=3")}
        << Rows{{QStringLiteral("A"), QStringLiteral("1")}};
}

void TestParametersLogic::rowsFor()
{
    QFETCH(QStringList, slots);
    QFETCH(Rows, rows);
    ReportItem item;
    fillSlots(item, slots);
    QCOMPARE(ParametersDialogLogic::rowsFor(item), rows);
}

void TestParametersLogic::rowLimit()
{
    // The argument is the number of rows already present; only the tenth and later rows are
    // refused.
    QVERIFY(!ParametersDialogLogic::addRowRefusal(1));
    QVERIFY(!ParametersDialogLogic::addRowRefusal(9));
    QCOMPARE(ParametersDialogLogic::addRowRefusal(10).value_or(QString()),
             QStringLiteral("No more than 10 parameters are allowed."));
}

// store keeps rows exactly as typed, except that a row whose name is only spaces is dropped along
// with its value, and the rows after it close up. The slots past the last stored row are emptied,
// so B=9 alone replaces A=1, B=2 and C=3.
void TestParametersLogic::store_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("one empty row empties every slot")
        << QStringList{QStringLiteral("A=1"), QStringLiteral("B=2")} << Rows{{}} << QStringList{};
    QTest::newRow("a blank row closes up, its value dropped")
        << QStringList{}
        << Rows{{QStringLiteral("A"), QStringLiteral("1")},
                {QStringLiteral("   "), QStringLiteral("lost")},
                {QStringLiteral("C"), QStringLiteral("3")}}
        << QStringList{QStringLiteral("A=1"), QStringLiteral("C=3")};
    QTest::newRow("kept exactly as typed, spaces included")
        << QStringList{} << Rows{{QStringLiteral(" Dept "), QStringLiteral(" 10 ")}}
        << QStringList{QStringLiteral(" Dept = 10 ")};
    QTest::newRow("fewer rows than before: the later slots are emptied")
        << QStringList{QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")}
        << Rows{{QStringLiteral("B"), QStringLiteral("9")}} << QStringList{QStringLiteral("B=9")};
}

void TestParametersLogic::store()
{
    QFETCH(QStringList, before);
    QFETCH(Rows, rows);
    QFETCH(QStringList, after);
    ReportItem item;
    fillSlots(item, before);
    ParametersDialogLogic::store(item, rows);
    QCOMPARE(slotsOf(item), after);
}

// Refused: a "::" anywhere in a name or a value, or a name ending in a colon. Single colons inside
// a value are accepted. A blank-named row is dropped before the check, so its "a::b" value is
// never seen.
void TestParametersLogic::refusal_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << Rows{{QStringLiteral("Region"), QStringLiteral("East")}} << false;
    QTest::newRow("single colons are fine")
        << Rows{{QStringLiteral("Time"), QStringLiteral("10:30:00")}} << false;
    QTest::newRow("value with ::")
        << Rows{{QStringLiteral("Path"), QStringLiteral("a::b")}} << true;
    QTest::newRow("name with ::") << Rows{{QStringLiteral("a::b"), QStringLiteral("1")}} << true;
    QTest::newRow("name ending in a colon")
        << Rows{{QStringLiteral("Dept:"), QStringLiteral("1")}} << true;
    QTest::newRow("a blank row is dropped, not checked")
        << Rows{{QStringLiteral(" "), QStringLiteral("a::b")}} << false;
}

void TestParametersLogic::refusal()
{
    QFETCH(Rows, rows);
    QFETCH(bool, refused);
    const auto message = ParametersDialogLogic::refusal(rows);
    QCOMPARE(bool(message), refused);
    // The refusal text names the offending sequence in quotes.
    if (message)
        QVERIFY(message->contains(QStringLiteral("\"::\"")));
}

void TestParametersLogic::copy_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Items>("after");
    // In Defined mode, values are copied only to items that already hold the name, matched without
    // regard to letter case, and each source name reports how many items it updated. In deptYear,
    // DEPT reaches items 1 and 3 (dept=2 becomes dept=10 and keeps its case), giving "DEPT- 2",
    // while no other item has YEAR, giving "YEAR- 0".
    const QString head = QStringLiteral("Parameter copy results:\r\n\r\n");

    const Items deptYear{{QStringLiteral("DEPT=10"), QStringLiteral("YEAR=2025")},
                         {QStringLiteral("DEPT=1")},
                         {QStringLiteral("X=1")},
                         {QStringLiteral("dept=2"), QStringLiteral("Y=0")}};
    QTest::newRow("defined: counts the other items, adds nothing")
        << deptYear << false << head + QStringLiteral("DEPT- 2\r\nYEAR- 0\r\n")
        << Items{deptYear[0],
                 {QStringLiteral("DEPT=10")},
                 {QStringLiteral("X=1")},
                 {QStringLiteral("dept=10"), QStringLiteral("Y=0")}};
    const QString warning = QStringLiteral(
        "\r\n\r\nWarning: %1 item(s) got parameters they did not have. An item whose report "
        "does not declare such a parameter fails with error J when it runs; remove the "
        "parameter from that item in Parameters.");
    // In All mode, missing names are appended as well. Item 1 gains YEAR, item 2 gains DEPT and
    // YEAR, and item 3 gains YEAR, so three items got new names and the warning counts 3.
    QTest::newRow("all: appended where missing, with a warning")
        << deptYear << true << head + QStringLiteral("All copied.") + warning.arg(3)
        << Items{deptYear[0],
                 {QStringLiteral("DEPT=10"), QStringLiteral("YEAR=2025")},
                 {QStringLiteral("X=1"), QStringLiteral("DEPT=10"), QStringLiteral("YEAR=2025")},
                 {QStringLiteral("dept=10"), QStringLiteral("Y=0"), QStringLiteral("YEAR=2025")}};
    // The target already holds ten slots, so NEW cannot be added; the text counts it as not
    // copied, and no warning follows since no item gained a name.
    QTest::newRow("all: a full item refuses")
        << Items{{QStringLiteral("NEW=1")}, tenSlots(QStringLiteral("P"))} << true
        << head + QStringLiteral("NEW: 1 not copied\r\n\r\nSome parameters not copied because "
                                 "the limit of 10 was exceeded.")
        << Items{{QStringLiteral("NEW=1")}, tenSlots(QStringLiteral("P"))};
    // Only the target's first slot matching the name, A=1, takes the value; a=2 in the later slot
    // is left alone.
    QTest::newRow("a target's first slot of a name only")
        << Items{{QStringLiteral("A=new")}, {QStringLiteral("A=1"), QStringLiteral("a=2")}} << false
        << head + QStringLiteral("A- 1\r\n")
        << Items{{QStringLiteral("A=new")}, {QStringLiteral("A=new"), QStringLiteral("a=2")}};
    // Dept and DEPT are one name, so the later value 2 is written to both source slots and to the
    // target, and each source name counts one update.
    QTest::newRow("a name held twice by the source: the later value wins everywhere")
        << Items{{QStringLiteral("Dept=1"), QStringLiteral("DEPT=2")}, {QStringLiteral("dept=0")}}
        << false << head + QStringLiteral("Dept- 1\r\nDEPT- 1\r\n")
        << Items{{QStringLiteral("Dept=2"), QStringLiteral("DEPT=2")}, {QStringLiteral("dept=2")}};
    // " A" and "A" differ by the leading space, so nothing is updated and the count is 0.
    QTest::newRow("spaces are part of the name")
        << Items{{QStringLiteral(" A=1")}, {QStringLiteral("A=0")}} << false
        << head + QStringLiteral(" A- 0\r\n")
        << Items{{QStringLiteral(" A=1")}, {QStringLiteral("A=0")}};
    QTest::newRow("defined, source without parameters")
        << Items{{}, {QStringLiteral("A=0")}} << false << head
        << Items{{}, {QStringLiteral("A=0")}};
    // Only values changed and no names were appended, so All mode gives no warning.
    QTest::newRow("all: only values replaced, no warning")
        << Items{{QStringLiteral("A=new")}, {QStringLiteral("a=1")}} << true
        << head + QStringLiteral("All copied.")
        << Items{{QStringLiteral("A=new")}, {QStringLiteral("a=new")}};
    QTest::newRow("all: a full item refuses, another item is given one")
        << Items{{QStringLiteral("NEW=1")}, tenSlots(QStringLiteral("P")), {}} << true
        << head +
               QStringLiteral("NEW: 1 not copied\r\n\r\nSome parameters not copied because "
                              "the limit of 10 was exceeded.") +
               warning.arg(1)
        << Items{
               {QStringLiteral("NEW=1")}, tenSlots(QStringLiteral("P")), {QStringLiteral("NEW=1")}};
    QTest::newRow("all, source without parameters")
        << Items{{}, {QStringLiteral("A=0")}} << true << head + QStringLiteral("All copied.")
        << Items{{}, {QStringLiteral("A=0")}};
}

// NewItem makes each new item current, so the slots go into the item just added; CurrentItem is
// put back to 0 before item 0's parameters are copied.
void TestParametersLogic::copy()
{
    QFETCH(Items, items);
    QFETCH(bool, all);
    QFETCH(QString, text);
    QFETCH(Items, after);
    WindowFixture f;
    for (const QStringList &slots : items) {
        f.set.NewItem();
        fillSlots(f.set.item(f.set.CurrentItem), slots);
    }
    f.set.CurrentItem = 0;
    QCOMPARE(copyParameters(f.set, 0, all ? ParameterCopyMode::All : ParameterCopyMode::Defined),
             text);
    Items got;
    for (int i = 0; i < f.set.ItemCount; ++i)
        got.append(slotsOf(f.set.item(i)));
    QCOMPARE(got, after);
}

// A set holding only the source item, with no parameters and no other items, is still marked
// changed by the copy.
void TestParametersLogic::copyMarksTheSetChanged()
{
    WindowFixture f;
    f.set.NewItem();
    f.set.Changed = false;
    copyParameters(f.set, 0, ParameterCopyMode::Defined);
    QVERIFY(f.set.Changed);
}

QTEST_GUILESS_MAIN(TestParametersLogic)
#include "tst_parameterslogic.moc"
