/*
 * Checks the query text grammar in both directions, with no widgets. BuildQueryFilter writes
 * QueryRow lists as text, ParseQueryFilter reads text back into rows plus a failure message, and
 * CheckQueryProvided decides whether a usage code and the editor's state count as a query. The
 * build table is written, read, compared and, when nothing was lost, written again. The read table
 * starts from typed text. The failure table checks which rows survive a failed read and which
 * message it gives, with or without the field and operator lists.
 */
#include "queryfilter.h"

#include <QTest>

using namespace orv;

// Registers QList<QueryRow> with Qt's meta-type system, which QTest needs before the type can be a
// column in addColumn and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<orv::QueryRow>)

namespace {

// Takes field, operator, value, negated, while the aggregate below is filled in member order
// field, negated, op, value. A value left out is a null QString.
QueryRow row(const QString &field, const QString &op, const QString &value = {},
             bool negated = false)
{
    return QueryRow{field, negated, op, value};
}

// Same as row with negated set, for conditions that the text writes with a leading Not.
QueryRow notRow(const QString &field, const QString &op, const QString &value = {})
{
    return row(field, op, value, true);
}

// Renders each row as [Not|field|op|value] and joins the rows with a blank, so a failing QCOMPARE
// prints both lists readably. For example, notRow("AMT", "<", "0") gives "[Not|AMT|<|0]". A null
// and an empty QString render alike, so comparisons made through this function do not tell them
// apart.
QString describe(const QList<QueryRow> &rows)
{
    QStringList out;
    for (const QueryRow &r : rows)
        out.append(QStringLiteral("[%1|%2|%3|%4]")
                       .arg(r.negated ? QStringLiteral("Not") : QString(), r.field, r.op, r.value));
    return out.join(u' ');
}

// The field list given to ParseQueryFilter when a readFailures row sets withLists. The names are
// upper case, and one is dotted, so the case test can show the list's spelling replacing the typed
// one.
const QStringList kDemoFields{QStringLiteral("CUSTNO"), QStringLiteral("NAME"),
                              QStringLiteral("STATE"), QStringLiteral("AMT"),
                              QStringLiteral("CUST.NAME")};

} // namespace

// The query editor's text grammar: rows to text and back, the reading failures, and the
// rule that a query must be present. The library links Qt Core only.
class TestQueryFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lists();
    // Each _data slot fills the table for the slot of the same name. QTest calls it once and then
    // runs the test slot once per newRow, with the QFETCH values of that row.
    void build_data();
    void build();
    void read_data();
    void read();
    void readFailures_data();
    void readFailures();
    void queryProvided_data();
    void queryProvided();
};

void TestQueryFilter::lists()
{
    // The operator list is compared in order as well as in content: ten entries, the six
    // comparisons first, then the four function forms.
    QCOMPARE(queryOperators(),
             QStringList({QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="),
                          QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("<>"),
                          QStringLiteral("InRange"), QStringLiteral("InList"),
                          QStringLiteral("Like"), QStringLiteral("IsNull")}));
    QStringList texts;
    QString codes;
    // Each entry's code is appended as a QChar, so the five codes can be checked as one string in
    // table order.
    for (const FilterUsageEntry &e : filterUsages()) {
        texts.append(e.text);
        codes.append(QChar(e.code));
    }
    QCOMPARE(texts, QStringList({QStringLiteral("Use Saved Query"),
                                 QStringLiteral("Combine Queries (AND)"),
                                 QStringLiteral("Override Saved Query"), QStringLiteral("No Query"),
                                 QStringLiteral("Build at Run Time")}));
    QCOMPARE(codes, QStringLiteral("SCOE?"));
    // filterUsageIndex gives a code's position in the order "SCOE?". 'O' is third (index 2) and
    // '?' is fifth (index 4). Every code tried here that is not in the table falls back to 0, the
    // Use Saved Query entry.
    QCOMPARE(filterUsageIndex('O'), 2);
    QCOMPARE(filterUsageIndex('?'), 4);
    QCOMPARE(filterUsageIndex(-1), 0); // absent in the file
    QCOMPARE(filterUsageIndex(0), 0);
    QCOMPARE(filterUsageIndex('s'), 0); // codes are compared exactly
}

// Rows -> text, then the text read back. `back` is what reading gives (rows without a
// field are never written; blanks at the ends of a value are lost).
void TestQueryFilter::build_data()
{
    // The rows given to the builder, the exact text expected from it, and the rows expected when
    // that text is read back.
    QTest::addColumn<QList<QueryRow>>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QueryRow>>("back");

    const QString amt = QStringLiteral("AMT");
    // An empty list builds a null QString and reads back as no rows.
    QTest::newRow("none") << QList<QueryRow>{} << QString() << QList<QueryRow>{};
    // Rows with an empty field produce no text, even with an operator, a value or a negation.
    QTest::newRow("only rows without field")
        << QList<QueryRow>{row({}, QStringLiteral("="), QStringLiteral("1")), notRow({}, {})}
        << QString() << QList<QueryRow>{};
    // Each of the six comparison operators is written as field, blank, operator, blank, value and
    // reads back unchanged. For example, ">=" gives "AMT >= 100".
    for (const QString &op : {QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="),
                              QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("<>")})
        QTest::newRow(qPrintable(QStringLiteral("comparison ") + op))
            << QList<QueryRow>{row(amt, op, QStringLiteral("100"))}
            << QStringLiteral("AMT %1 100").arg(op)
            << QList<QueryRow>{row(amt, op, QStringLiteral("100"))};
    // The expected text is the first condition, then " .AND. ", then " Not ", then the InList call
    // with the field first and ">0" after the closing parenthesis.
    QTest::newRow("the example: two blanks before Not")
        << QList<QueryRow>{row(QStringLiteral("CUSTNO"), QStringLiteral("="),
                               QStringLiteral("100")),
                           notRow(QStringLiteral("STATE"), QStringLiteral("InList"),
                                  QStringLiteral("'CA','NY'"))}
        << QStringLiteral("CUSTNO = 100 .AND.  Not InList(STATE,'CA','NY')>0")
        << QList<QueryRow>{
               row(QStringLiteral("CUSTNO"), QStringLiteral("="), QStringLiteral("100")),
               notRow(QStringLiteral("STATE"), QStringLiteral("InList"),
                      QStringLiteral("'CA','NY'"))};
    // A skipped first row leaves no separator in front: the first row that has a field starts the
    // text.
    QTest::newRow("first row without field is skipped")
        << QList<QueryRow>{row({}, QStringLiteral("="), QStringLiteral("1")),
                           row(amt, QStringLiteral(">"), QStringLiteral("5"))}
        << QStringLiteral("AMT > 5")
        << QList<QueryRow>{row(amt, QStringLiteral(">"), QStringLiteral("5"))};
    // The leading blank of " Not " stays when the negated row comes first, and reading still gives
    // the negated row.
    QTest::newRow("negated first row keeps its leading blank")
        << QList<QueryRow>{notRow(amt, QStringLiteral("<"), QStringLiteral("0"))}
        << QStringLiteral(" Not AMT < 0")
        << QList<QueryRow>{notRow(amt, QStringLiteral("<"), QStringLiteral("0"))};
    // The value is not written, so back differs from rows here and build skips its final rebuild
    // comparison.
    QTest::newRow("IsNull ignores the value")
        << QList<QueryRow>{row(QStringLiteral("SHIPDATE"), QStringLiteral("IsNull"),
                               QStringLiteral("forgotten"))}
        << QStringLiteral("IsNull(SHIPDATE)")
        << QList<QueryRow>{row(QStringLiteral("SHIPDATE"), QStringLiteral("IsNull"))};
    // Like is the one form that writes the value before the field: Like(pattern,field).
    QTest::newRow("Like puts the pattern first")
        << QList<QueryRow>{row(QStringLiteral("NAME"), QStringLiteral("Like"),
                               QStringLiteral("'SM*'"))}
        << QStringLiteral("Like('SM*',NAME)")
        << QList<QueryRow>{
               row(QStringLiteral("NAME"), QStringLiteral("Like"), QStringLiteral("'SM*'"))};
    // Both bounds travel in the one value string, "1,100", and are written after the field and its
    // comma.
    QTest::newRow("InRange")
        << QList<QueryRow>{row(amt, QStringLiteral("InRange"), QStringLiteral("1,100"))}
        << QStringLiteral("InRange(AMT,1,100)")
        << QList<QueryRow>{row(amt, QStringLiteral("InRange"), QStringLiteral("1,100"))};
    // With an empty operator the two blanks around it are still written, and reading maps the
    // double blank back to an empty operator.
    QTest::newRow("no operator: field, two blanks, value")
        << QList<QueryRow>{row(amt, {}, QStringLiteral("7"))} << QStringLiteral("AMT  7")
        << QList<QueryRow>{row(amt, {}, QStringLiteral("7"))};
    // The value " 'A' " is written with its blanks: "NAME = " plus " 'A' " plus " .AND. " gives
    // two blanks on each side of 'A'. Reading trims them.
    QTest::newRow("blanks around a value are lost")
        << QList<QueryRow>{row(QStringLiteral("NAME"), QStringLiteral("="),
                               QStringLiteral(" 'A' ")),
                           row(amt, QStringLiteral(">"), QStringLiteral("1"))}
        << QStringLiteral("NAME =  'A'  .AND. AMT > 1")
        << QList<QueryRow>{row(QStringLiteral("NAME"), QStringLiteral("="), QStringLiteral("'A'")),
                           row(amt, QStringLiteral(">"), QStringLiteral("1"))};
    // Function forms, negation and a dotted field mix freely. Only the middle condition carries "
    // Not ", so its separator shows the double blank.
    QTest::newRow("three rows, negated middle")
        << QList<QueryRow>{row(amt, QStringLiteral(">="), QStringLiteral("10")),
                           notRow(QStringLiteral("SHIPDATE"), QStringLiteral("IsNull")),
                           row(QStringLiteral("CUST.NAME"), QStringLiteral("Like"),
                               QStringLiteral("'B?'"))}
        << QStringLiteral("AMT >= 10 .AND.  Not IsNull(SHIPDATE) .AND. Like('B?',CUST.NAME)")
        << QList<QueryRow>{
               row(amt, QStringLiteral(">="), QStringLiteral("10")),
               notRow(QStringLiteral("SHIPDATE"), QStringLiteral("IsNull")),
               row(QStringLiteral("CUST.NAME"), QStringLiteral("Like"), QStringLiteral("'B?'"))};
    // Outside the grammar's limits the rules decide.
    QTest::newRow("a value holding .AND. splits into two rows")
        << QList<QueryRow>{row(QStringLiteral("NAME"), QStringLiteral("="),
                               QStringLiteral("'A' .AND. AMT > 2"))}
        << QStringLiteral("NAME = 'A' .AND. AMT > 2")
        << QList<QueryRow>{row(QStringLiteral("NAME"), QStringLiteral("="), QStringLiteral("'A'")),
                           row(amt, QStringLiteral(">"), QStringLiteral("2"))};
    // The leading Not is matched in its exact letter case and needs no blank after it. "NOTES"
    // stays a field, while "Notes = 2" reads as a negated row with field "es".
    QTest::newRow("a field beginning with Not reads as a negation")
        << QList<QueryRow>{row(QStringLiteral("NOTES"), QStringLiteral("="), QStringLiteral("1")),
                           row(QStringLiteral("Notes"), QStringLiteral("="), QStringLiteral("2"))}
        << QStringLiteral("NOTES = 1 .AND. Notes = 2")
        << QList<QueryRow>{row(QStringLiteral("NOTES"), QStringLiteral("="), QStringLiteral("1")),
                           notRow(QStringLiteral("es"), QStringLiteral("="), QStringLiteral("2"))};
    // Reading splits Like at the first comma after the parenthesis. The pattern becomes "'A", and
    // everything up to the closing parenthesis, "B',NAME", becomes the field.
    QTest::newRow("a Like pattern with a comma is split at it")
        << QList<QueryRow>{row(QStringLiteral("NAME"), QStringLiteral("Like"),
                               QStringLiteral("'A,B'"))}
        << QStringLiteral("Like('A,B',NAME)")
        << QList<QueryRow>{
               row(QStringLiteral("B',NAME"), QStringLiteral("Like"), QStringLiteral("'A"))};
}

void TestQueryFilter::build()
{
    QFETCH(QList<QueryRow>, rows);
    QFETCH(QString, text);
    QFETCH(QList<QueryRow>, back);
    // The builder's text must match exactly before it is read. The rows read back are then
    // compared through describe, so the check is the visible content of each row.
    QCOMPARE(BuildQueryFilter(rows), text);
    const ParsedQueryFilter parsed = ParseQueryFilter(text);
    // QVERIFY2 prints the parser's own message if the text could not be read.
    QVERIFY2(parsed.ok(), qPrintable(parsed.failure));
    QCOMPARE(describe(parsed.rows), describe(back));
    // What was read builds the text again when nothing was lost on the way.
    if (back == rows)
        QCOMPARE(BuildQueryFilter(parsed.rows), text);
}

// Texts typed by hand or written by other tools.
void TestQueryFilter::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QueryRow>>("rows");
    // The third column is what the builder writes from the rows that were read. It shows what
    // survives a read and a write.
    QTest::addColumn<QString>("rebuilt");

    // Blanks at both ends of the whole text are dropped before the conditions are read.
    QTest::newRow("blanks around the whole text")
        << QStringLiteral("   AMT > 1   ")
        << QList<QueryRow>{row(QStringLiteral("AMT"), QStringLiteral(">"), QStringLiteral("1"))}
        << QStringLiteral("AMT > 1");
    // Only the upper-case .AND. separates conditions. The rest of the text lands in the first
    // row's value and is written back identically.
    QTest::newRow("lower-case .and. is not a separator")
        << QStringLiteral("A = 1 .and. B = 2")
        << QList<QueryRow>{row(QStringLiteral("A"), QStringLiteral("="),
                               QStringLiteral("1 .and. B = 2"))}
        << QStringLiteral("A = 1 .and. B = 2");
    // The value holds "1 .OR. B = 2", so a text with .OR. passes through a read and a write
    // unchanged.
    QTest::newRow(".OR. stays inside one comparison and is rebuilt unchanged")
        << QStringLiteral("A = 1 .OR. B = 2")
        << QList<QueryRow>{row(QStringLiteral("A"), QStringLiteral("="),
                               QStringLiteral("1 .OR. B = 2"))}
        << QStringLiteral("A = 1 .OR. B = 2");
    // The first condition has no blank after its field, so it reads as an all-default QueryRow.
    // The builder then drops it, and only "AMT > 1" is written back.
    QTest::newRow("a call without blank has no field and is dropped")
        << QStringLiteral("Upper(NAME)='X' .AND. AMT > 1")
        << QList<QueryRow>{QueryRow{},
                           row(QStringLiteral("AMT"), QStringLiteral(">"), QStringLiteral("1"))}
        << QStringLiteral("AMT > 1");
    // A missing value reads as an empty one. The builder still writes the blank before it, so the
    // rebuilt text ends in a blank.
    QTest::newRow("comparison without value")
        << QStringLiteral("AMT >")
        << QList<QueryRow>{row(QStringLiteral("AMT"), QStringLiteral(">"))}
        << QStringLiteral("AMT > ");
    // "Not" alone is a negated row with no field and no operator, which the builder writes as
    // nothing.
    QTest::newRow("Not alone") << QStringLiteral("Not") << QList<QueryRow>{notRow({}, {})}
                               << QString();
    // Only the ends of the value are trimmed. The blanks around the inner comma stay, while those
    // after "ST," and before ")" go.
    QTest::newRow("InList value trimmed")
        << QStringLiteral("InList(ST, 'CA' , 'NY' )>0")
        << QList<QueryRow>{row(QStringLiteral("ST"), QStringLiteral("InList"),
                               QStringLiteral("'CA' , 'NY'"))}
        << QStringLiteral("InList(ST,'CA' , 'NY')>0");
    // Without blanks around the separator the text still splits, but the value 1 and the field B
    // are lost. The rebuild shows this: "A" " = " and an empty value, then " .AND. ", then field
    // "=", operator "2" and an empty value, which gives "A =  .AND. = 2 ".
    QTest::newRow("separator without the usual blanks")
        << QStringLiteral("A = 1.AND.B = 2")
        << QList<QueryRow>{row(QStringLiteral("A"), QStringLiteral("=")),
                           row(QStringLiteral("="), QStringLiteral("2"))}
        << QStringLiteral("A =  .AND. = 2 ");
}

void TestQueryFilter::read()
{
    QFETCH(QString, text);
    QFETCH(QList<QueryRow>, rows);
    QFETCH(QString, rebuilt);
    // The read table uses the overload without lists, so no field or operator is checked against a
    // list.
    const ParsedQueryFilter parsed = ParseQueryFilter(text);
    QVERIFY2(parsed.ok(), qPrintable(parsed.failure));
    QCOMPARE(describe(parsed.rows), describe(rows));
    QCOMPARE(BuildQueryFilter(parsed.rows), rebuilt);
}

// Reading stops at the first failure; the rows before it stay, the failing one is dropped.
void TestQueryFilter::readFailures_data()
{
    QTest::addColumn<QString>("text");
    // withLists chooses the overload that checks each field against kDemoFields and each operator
    // against the operator list. kept holds the rows expected to survive. failure is the message,
    // which is empty when the read succeeds.
    QTest::addColumn<bool>("withLists");
    QTest::addColumn<QList<QueryRow>>("kept");
    QTest::addColumn<QString>("failure");

    // The one condition that reads correctly before the failing one in several rows below.
    const QList<QueryRow> first{
        row(QStringLiteral("AMT"), QStringLiteral(">"), QStringLiteral("1"))};
    // The second condition fails, the first stays in the result and the third is never reached.
    // The message quotes the failing condition as it was typed.
    QTest::newRow("InRange without comma")
        << QStringLiteral("AMT > 1 .AND. InRange(AMT) .AND. AMT < 9") << false << first
        << QStringLiteral(
               "Cannot read the condition \"InRange(AMT)\": a comma must follow the field");
    QTest::newRow("InList without comma")
        << QStringLiteral("InList(ST)>0") << false << QList<QueryRow>{}
        << QStringLiteral(
               "Cannot read the condition \"InList(ST)>0\": a comma must follow the field");
    // A comma at the very end, with nothing after it, gives the same message as a missing comma.
    QTest::newRow("InList cut short after its comma")
        << QStringLiteral("InList(ST,") << false << QList<QueryRow>{}
        << QStringLiteral(
               "Cannot read the condition \"InList(ST,\": a comma must follow the field");
    // Like has its own message, because its pattern comes before the field.
    QTest::newRow("Like without comma")
        << QStringLiteral("AMT > 1 .AND. Like('X*')") << false << first
        << QStringLiteral("Cannot read the condition \"Like('X*')\": a comma and a field must "
                          "follow the pattern");
    QTest::newRow("IsNull with nothing after (")
        << QStringLiteral("AMT > 1 .AND. IsNull(") << false << first
        << QStringLiteral("Cannot read the condition \"IsNull(\": nothing follows \"(\"");
    // Text that starts with the separator has no condition before it, so nothing is kept.
    QTest::newRow("rest begins with .AND.")
        << QStringLiteral(".AND. AMT > 1") << false << QList<QueryRow>{}
        << QStringLiteral("Cannot read the query: a condition is missing before \".AND.\"");
    QTest::newRow("two separators in a row")
        << QStringLiteral("AMT > 1 .AND. .AND. AMT < 9") << false << first
        << QStringLiteral("Cannot read the query: a condition is missing before \".AND.\"");
    // Unlike "Not" alone at the end of a text, which reads as a negated empty row, "Not" followed
    // by the separator counts as a missing condition.
    QTest::newRow("Not before a separator")
        << QStringLiteral("Not .AND. AMT > 1") << false << QList<QueryRow>{}
        << QStringLiteral("Cannot read the query: a condition is missing before \".AND.\"");
    // List failures have no "Cannot read" prefix. AMT is in kDemoFields and is kept; PRICE is not,
    // and reading stops there.
    QTest::newRow("field not in the list")
        << QStringLiteral("AMT > 1 .AND. PRICE > 2 .AND. AMT < 9") << true << first
        << QStringLiteral("The field \"PRICE\" is not in the field list");
    // "=>" is not one of the ten operators, so the row it belongs to is dropped.
    QTest::newRow("operator not in the list")
        << QStringLiteral("AMT > 1 .AND. AMT => 2") << true << first
        << QStringLiteral("The operator \"=>\" is not in the operator list");
    // B sits inside the value "1 .OR. B = 2", and the value is not checked against the field list.
    // The read succeeds with the one row.
    QTest::newRow("the .OR. text has a field the list lacks")
        << QStringLiteral("AMT = 1 .OR. B = 2") << true
        << QList<QueryRow>{row(QStringLiteral("AMT"), QStringLiteral("="),
                               QStringLiteral("1 .OR. B = 2"))}
        << QString();
    // Fields and operators are matched ignoring letter case and stored with the lists' spelling:
    // "amt" becomes AMT, "cust.name" becomes CUST.NAME and "like" becomes Like.
    QTest::newRow("letter case of the list wins")
        << QStringLiteral("amt > 1 .AND. cust.name like 'A'") << true
        << QList<QueryRow>{first.first(), row(QStringLiteral("CUST.NAME"), QStringLiteral("Like"),
                                              QStringLiteral("'A'"))}
        << QString();
}

void TestQueryFilter::readFailures()
{
    QFETCH(QString, text);
    QFETCH(bool, withLists);
    QFETCH(QList<QueryRow>, kept);
    QFETCH(QString, failure);
    const ParsedQueryFilter parsed =
        withLists ? ParseQueryFilter(text, kDemoFields) : ParseQueryFilter(text);
    // The message is compared before the rows. An empty expected message means the read must have
    // succeeded.
    QCOMPARE(parsed.failure, failure);
    QCOMPARE(describe(parsed.rows), describe(kept));
}

void TestQueryFilter::queryProvided_data()
{
    // The usage code, whether the editor is in free-text mode, the free text itself, the number of
    // rows, and the expected answer.
    QTest::addColumn<char>("usage");
    QTest::addColumn<bool>("freeTextMode");
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("provided");

    // For S, E and '?' the answer is true however the editor is left, even in free-text mode with
    // empty text.
    for (char usage : {'S', 'E', '?'}) {
        QTest::addRow("%c with nothing", usage) << usage << false << QString() << 0 << true;
        QTest::addRow("%c free text empty", usage) << usage << true << QString() << 0 << true;
    }
    // C and O need a query. In rows mode that means at least one row; in free-text mode it means
    // non-empty text.
    for (char usage : {'C', 'O'}) {
        QTest::addRow("%c rows: none", usage) << usage << false << QString() << 0 << false;
        // A row counts even before a field has been chosen in it.
        QTest::addRow("%c rows: one (even without field)", usage)
            << usage << false << QString() << 1 << true;
        // In rows mode the free text is ignored, so text alone does not satisfy C or O.
        QTest::addRow("%c rows: free text does not count", usage)
            << usage << false << QStringLiteral("A = 1") << 0 << false;
        // In free-text mode the row count is ignored: three rows with empty text still fail.
        QTest::addRow("%c text: empty", usage) << usage << true << QString() << 3 << false;
        // Text made only of blanks is not trimmed and counts as a query.
        QTest::addRow("%c text: blanks count", usage)
            << usage << true << QStringLiteral("  ") << 0 << true;
    }
    // A zero code, the value used when the file has no usage, is treated like the codes that need
    // nothing.
    QTest::newRow("absent usage code") << char(0) << false << QString() << 0 << true;
}

void TestQueryFilter::queryProvided()
{
    QFETCH(char, usage);
    QFETCH(bool, freeTextMode);
    QFETCH(QString, freeText);
    QFETCH(int, rowCount);
    QFETCH(bool, provided);
    QCOMPARE(CheckQueryProvided(usage, freeTextMode, freeText, rowCount), provided);
}

// Runs the tests without creating an application object, since nothing here uses widgets or an
// event loop.
QTEST_APPLESS_MAIN(TestQueryFilter)
#include "tst_queryfilter.moc"
