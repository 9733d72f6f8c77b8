// The grouped layout: value formats, default headings, pages with groups, and group totals
// checked against the same sums computed by sqlite3.
#include "layout/valueformat.h"
#include "library/reportdefinition.h"
#include "recordingsink.h"
#include "reportsession.h"
#include "textlayout.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace orv::engine;
using orv::test::RecordingSink;

namespace {

// The rows of a query, each as its columns joined by '|' (NULL as an empty text).
QStringList sqliteRows(sqlite3 *db, const QString &sql)
{
    // Each result row becomes one entry here, in the order sqlite3 returns them.
    QStringList rows;
    sqlite3_stmt *stmt = nullptr;
    // A query that fails to prepare returns the single row "error" instead of an empty list, so a
    // broken query cannot pass for a query with no groups.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        qWarning("sqlite3: %s", sqlite3_errmsg(db));
        return {QStringLiteral("error")};
    }
    // The loop ends on the first step that gives no row: SQLITE_DONE, and equally any step error.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList values;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // sqlite3_column_text turns numbers into sqlite3's own text form and gives a null
            // pointer for NULL.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            // NULL and an empty text both end up empty, so the callers treat an empty key as NULL.
            values << (text ? QString::fromUtf8(text) : QString());
        }
        // A row ('West', 6.25, 3, 2) becomes "West|6.25|3|2".
        rows << values.join(u'|');
    }
    // The statement is released only after the last step.
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace

// A Qt Test class: each private slot is one test, and a slot ending in _data fills the table of
// rows that its namesake runs once per row.
class ReportLayoutTest final : public QObject
{
    Q_OBJECT

    // calls of a RecordingSink: no page ends on a header, each row's groups are named on
    // its page (by their header or a repeated one).
    static void checkGroupedPages(const QStringList &calls, int filler)
    {
        QStringList open; // header texts of the open groups, by level
        // named[level] records whether the open group at that level has had a header, fresh or
        // repeated, since the current page began.
        QList<bool> named;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QString &call = calls.at(i);
            if (call.startsWith(QStringLiteral("page "))) {
                // Each new page makes every open group unnamed until a header for it appears on
                // that page.
                named.fill(false, open.size());
                // A page must not follow a header, because that header would then stand last on
                // the previous page. The message shows the filler count and every call.
                QVERIFY2(
                    i == 0 || !calls.at(i - 1).startsWith(u'h'),
                    qPrintable(QStringLiteral("%1 rows: %2").arg(filler).arg(calls.join(u','))));
            } else if (call.startsWith(u'h')) {
                // The level is the digit after 'h' and the text starts at offset 3: "h1 B
                // (continued)" gives level 1 and "B (continued)".
                const int level = call.at(1).digitValue();
                QString text = call.mid(3);
                // The 12 characters of " (continued)" are cut, so a repeated header records the
                // same group name as the original.
                if (text.endsWith(QStringLiteral(" (continued)")))
                    text.chop(12);
                else
                    open.resize(level);
                // After this, the header's level is the deepest open group, and any deeper entries
                // are dropped.
                open.resize(level + 1);
                open[level] = text;
                // named keeps the same length as open, and the level just headed counts as named
                // on this page.
                named.resize(level + 1);
                named[level] = true;
            } else if (call.startsWith(u't')) {
                // Totals "tN" end level N and every deeper level: "t1 B" leaves only level 0 open.
                open.resize(call.at(1).digitValue());
                named.resize(open.size());
            } else {
                // Every other call, rows among them, requires each open group to be named on the
                // current page.
                QVERIFY2(
                    !named.contains(false),
                    qPrintable(QStringLiteral("%1 rows: %2").arg(filler).arg(calls.join(u','))));
            }
        }
        // A header at the very end has no following "page" call, so it is checked here.
        QVERIFY(!calls.last().startsWith(u'h'));
    }

private Q_SLOTS:
    // Each row gives a locale, a pattern, a value type, and the value as text and as a number,
    // along with the text the format must produce.
    void formats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("expected");
        // The value type is stored in the table as an int and turned back into a ValueType in
        // formats().
        const int I = int(ValueType::Integer), R = int(ValueType::Real), T = int(ValueType::Text),
                  N = int(ValueType::Null);
        const QString C = QStringLiteral("C"), DE = QStringLiteral("de_DE");
        // This shortens the QTest::newRow calls that follow.
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("thousands and decimals") << C << QStringLiteral("#,##0.00") << R << QString()
                                      << 1234567.891 << QStringLiteral("1,234,567.89");
        // An Integer value gains the two decimals the pattern asks for. Thousands grouping also
        // applies to negatives.
        row("integer gains decimals")
            << C << QStringLiteral("#,##0.00") << I << QStringLiteral("-1234") << -1234.0
            << QStringLiteral("-1,234.00");
        // The part after ';' is used for negative numbers, with the sign taken away.
        row("negative in parentheses") << C << QStringLiteral("#,##0.00;(#,##0.00)") << R
                                       << QString() << -1234.5 << QStringLiteral("(1,234.50)");
        row("positive with a negative form") << C << QStringLiteral("#,##0.00;(#,##0.00)") << R
                                             << QString() << 1234.5 << QStringLiteral("1,234.50");
        row("percent") << C << QStringLiteral("0.0%") << R << QString() << 0.1234
                       << QStringLiteral("12.3%");
        row("rounds") << C << QStringLiteral("0") << R << QString() << 2.6 << QStringLiteral("3");
        // 12345678901234567 is odd and above 2^53, so the double rounds it to ...568. The expected
        // digits can only come from the text.
        row("integer keeps every digit")
            << C << QStringLiteral("#,##0") << I << QStringLiteral("12345678901234567")
            << 12345678901234567.0 << QStringLiteral("12,345,678,901,234,567");
        row("optional decimals") << C << QStringLiteral("0.##") << R << QString() << 1.5
                                 << QStringLiteral("1.5");
        row("optional decimals dropped")
            << C << QStringLiteral("0.##") << R << QString() << 2.0 << QStringLiteral("2");
        row("no leading zero") << C << QStringLiteral("#.00") << R << QString() << 0.5
                               << QStringLiteral(".50");
        // The minus sign is placed before the currency sign, not after it.
        row("currency sign before minus") << C << QStringLiteral("$#,##0.00") << R << QString()
                                          << -5.0 << QStringLiteral("-$5.00");
        // -0.001 rounds to 0.00 and is shown without a minus sign.
        row("rounded to zero has no sign") << C << QStringLiteral("#,##0.00") << R << QString()
                                           << -0.001 << QStringLiteral("0.00");
        // A Text value that reads as a number is formatted from its text. The number column is 0.0
        // here and does not show.
        row("number held as text") << C << QStringLiteral("#,##0.00") << T << QStringLiteral("12.5")
                                   << 0.0 << QStringLiteral("12.50");
        // Text that is not a number passes through the number pattern unchanged.
        row("text under a number format") << C << QStringLiteral("#,##0.00") << T
                                          << QStringLiteral("abc") << 0.0 << QStringLiteral("abc");
        // A Null value shows the null text given to the ValueFormat constructor in formats().
        row("empty value") << C << QStringLiteral("#,##0.00") << N << QString() << 0.0
                           << QStringLiteral("n/a");
        // Dates are read from ISO text and written with the date pattern.
        row("date") << C << QStringLiteral("dd.MM.yyyy") << T << QStringLiteral("2024-03-05") << 0.0
                    << QStringLiteral("05.03.2024");
        row("month and year") << C << QStringLiteral("MMM yyyy") << T
                              << QStringLiteral("2024-03-05") << 0.0 << QStringLiteral("Mar 2024");
        row("date-time") << C << QStringLiteral("dd.MM.yyyy HH:mm") << T
                         << QStringLiteral("2024-03-05 14:30:00") << 0.0
                         << QStringLiteral("05.03.2024 14:30");
        // An ISO 'T' between date and time is accepted, and "ap" writes a lower-case "pm".
        row("ISO date-time with T") << C << QStringLiteral("d MMM yyyy, h:mm ap") << T
                                    << QStringLiteral("2024-03-05T14:30:00") << 0.0
                                    << QStringLiteral("5 Mar 2024, 2:30 pm");
        row("not a date") << C << QStringLiteral("dd.MM.yyyy") << T << QStringLiteral("soon") << 0.0
                          << QStringLiteral("soon");
        // A two-part pattern with no digits is logical: a true value takes the first part and a
        // false one takes the second.
        row("logical true") << C << QStringLiteral("Yes;No") << I << QStringLiteral("1") << 1.0
                            << QStringLiteral("Yes");
        row("logical false") << C << QStringLiteral("Yes;No") << I << QStringLiteral("0") << 0.0
                             << QStringLiteral("No");
        // The text "false" counts as false.
        row("logical as text") << C << QStringLiteral("Yes;No") << T << QStringLiteral("false")
                               << 0.0 << QStringLiteral("No");
        // An empty second part makes a false value format as empty text.
        row("logical, empty false")
            << C << QStringLiteral("x;") << I << QStringLiteral("0") << 0.0 << QString();
        // With no pattern the value's text is returned as it is: "2.50", not a text made from 2.5.
        row("no format") << C << QString() << R << QStringLiteral("2.50") << 2.5
                         << QStringLiteral("2.50");
        // The locale supplies the separators: de_DE swaps ',' and '.'.
        row("de thousands and decimals") << DE << QStringLiteral("#,##0.00") << R << QString()
                                         << 1234567.891 << QStringLiteral("1.234.567,89");
        row("de negative") << DE << QStringLiteral("#,##0.00;(#,##0.00)") << R << QString() << -0.5
                           << QStringLiteral("(0,50)");
        row("de percent") << DE << QStringLiteral("0.0%") << R << QString() << 0.1234
                          << QStringLiteral("12,3%");
        // Month names come from the locale.
        row("de month") << DE << QStringLiteral("d. MMMM yyyy") << T << QStringLiteral("2024-03-05")
                        << 0.0 << QStringLiteral("5. März 2024");
        row("de date") << DE << QStringLiteral("dd.MM.yyyy") << T << QStringLiteral("2024-12-31")
                       << 0.0 << QStringLiteral("31.12.2024");
    }
    void formats()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(QString, expected);
        // "n/a" is the text for Null values, and the locale is built from its name.
        const ValueFormat format(pattern, QStringLiteral("n/a"), QLocale(locale));
        QCOMPARE(format.format(ValueType(type), text, number), expected);
    }

    // Lists patterns that check() must accept or reject.
    void formatChecks_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("ok");
        QTest::newRow("number") << QStringLiteral("#,##0.00") << true;
        // A second decimal point, a third ';' part, or a blank among the digits is rejected.
        QTest::newRow("two decimal points") << QStringLiteral("0.0.0") << false;
        QTest::newRow("three parts") << QStringLiteral("0;(0);-") << false;
        QTest::newRow("blank inside the digits") << QStringLiteral("0 000") << false;
        QTest::newRow("date") << QStringLiteral("MMM yyyy") << true;
        QTest::newRow("logical") << QStringLiteral("Yes;No") << true;
        // A pattern with no digit, date or logical part is rejected.
        QTest::newRow("nothing to show") << QStringLiteral("abc") << false;
        // 256 characters is the longest pattern accepted, whether it is a date or a number
        // pattern.
        QTest::newRow("date pattern at its longest") << QString(256, u'M') << true;
        QTest::newRow("date pattern too long") << QString(257, u'M') << false;
        QTest::newRow("number pattern too long") << QString(257, u'0') << false;
    }
    void formatChecks()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, ok);
        // check() returns a value only for a rejected pattern, so an empty result means ok.
        QCOMPARE(!ValueFormat::check(pattern).has_value(), ok);
    }

    // The heading must come from the field when no name or heading is given. A name is used as it
    // is, and a heading overrides both.
    void headings_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("expected");
        // The alias before the dot is dropped, and the upper-case word becomes capitalised.
        QTest::newRow("alias dropped")
            << QStringLiteral("C.NAME") << QString() << QString() << QStringLiteral("Name");
        // Underscores split the field into words, and each word is capitalised.
        QTest::newRow("underscores") << QStringLiteral("ORDER_DATE") << QString() << QString()
                                     << QStringLiteral("Order Date");
        QTest::newRow("lower case") << QStringLiteral("cust.cust_no") << QString() << QString()
                                    << QStringLiteral("Cust No");
        // In an expression the text is kept, and only its identifiers are recased, alias included.
        QTest::newRow("expression keeps its aliases")
            << QStringLiteral("Upper(C.NAME)") << QString() << QString()
            << QStringLiteral("Upper(C.Name)");
        // A quoted literal is left untouched.
        QTest::newRow("literal kept")
            << QStringLiteral("'abc' + X") << QString() << QString() << QStringLiteral("'abc' + X");
        // Digits do not split a word: "Q1AMT" stays one word with only its first letter
        // upper-case.
        QTest::newRow("digits") << QStringLiteral("Q1AMT") << QString() << QString()
                                << QStringLiteral("Q1amt");
        // A name is preferred to the field and is used without recasing.
        QTest::newRow("name") << QStringLiteral("C.NAME") << QStringLiteral("CUSTOMER_NAME")
                              << QString() << QStringLiteral("CUSTOMER_NAME");
        // A heading is preferred to both field and name.
        QTest::newRow("heading") << QStringLiteral("C.NAME") << QStringLiteral("N")
                                 << QStringLiteral("Customer") << QStringLiteral("Customer");
    }
    void headings()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, heading);
        QFETCH(QString, expected);
        ColumnDefinition column;
        column.field = field;
        column.name = name;
        column.heading = heading;
        QCOMPARE(column.displayHeading(), expected);
    }

    // A heading without a width sets the column's width, but no wider than a width may be:
    // a long heading must not pad every line of the text pages.
    void headingWithoutWidthIsCapped()
    {
        // The directory and everything in it are removed when the test returns.
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        // A two-row table is enough for the report to write body lines.
        QVERIFY(sqlite3_open(dir.filePath(QStringLiteral("t.sqlite")).toUtf8().constData(), &db) ==
                SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE T (A TEXT); INSERT INTO T VALUES ('x'),('y');",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The database is closed before the report session opens the same file.
        sqlite3_close(db);
        // The first column has a 5000-character heading and no width. The second has a width of 5
        // and no heading.
        const QString lib =
            QStringLiteral("[[report]]\nname = \"W\"\ntitle = \"Wide\"\ndatasource = \"t.sqlite\"\n"
                           "master = \"T\"\n[[report.column]]\nfield = \"A\"\nheading = \"%1\"\n"
                           "[[report.column]]\nfield = \"A\"\nwidth = 5\n")
                .arg(QString(5000, u'H'));
        QFile file(dir.filePath(QStringLiteral("wide.toml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lib.toUtf8());
        file.close();
        // The report named "W" is opened from the library file just written.
        auto opened = ReportSession::open(file.fileName(), QStringLiteral("W"), {}, {}, {});
        QVERIFY2(opened.session, qPrintable(opened.error.message));
        // Destination "T" writes to the file set next, which is then read back as text.
        QVERIFY(opened.session->setOutputDestination(QStringLiteral("T")));
        const QString out = dir.filePath(QStringLiteral("wide.txt"));
        opened.session->setOutputFile(out);
        int pages = 0;
        // execute() reports the page count through the pointer and fails with the session's error
        // message.
        QVERIFY2(opened.session->execute(&pages), qPrintable(opened.session->error().message));
        QFile text(out);
        QVERIFY(text.open(QIODevice::ReadOnly));
        qsizetype widest = 0;
        // Trimming drops the padding at the line ends, so only the widest content counts.
        for (const QByteArray &line : text.readAll().split('\n'))
            widest = std::max(widest, line.trimmed().size());
        QCOMPARE(widest, qsizetype(kMaxColumnWidth + 1 + 5)); // the cut heading, a blank, 5
    }

    // 10 lines a page, 5 of them header: 5 body lines. "hN" a group header of level N,
    // "tN" its totals (2 lines).
    void groupPagination_data()
    {
        // Besides "hN" and "tN", "nN" is a header whose group starts on a new page. Any other step
        // is a row showing its own text.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("calls");
        // A header, one row and two total lines take 4 of the 5 body lines.
        QTest::newRow("fits") << QStringLiteral("h0 A,1,t0 A")
                              << QStringLiteral("page 1,h0 A,1,t0 A");
        QTest::newRow("header never last on a page")
            << QStringLiteral("h0 A,1,2,3,h0 B,4")
            << QStringLiteral("page 1,h0 A,1,2,3,page 2,h0 B,4");
        // After 4 used lines, only 1 is left, and the totals need 2, so they move to page 2.
        QTest::newRow("totals need two lines")
            << QStringLiteral("h0 A,1,2,3,t0 A") << QStringLiteral("page 1,h0 A,1,2,3,page 2,t0 A");
        // Group B fits on page 1 but is sent to page 2 by its "n".
        QTest::newRow("new page per group")
            << QStringLiteral("n0 A,1,t0 A,n0 B,2,t0 B")
            << QStringLiteral("page 1,h0 A,1,t0 A,page 2,h0 B,2,t0 B");
        // An "n" on the first group does not leave an empty page before it.
        QTest::newRow("first group on the first page")
            << QStringLiteral("n0 A,1") << QStringLiteral("page 1,h0 A,1");
        // The outer group goes on over the break; the totals line names the inner one.
        QTest::newRow("nested headers")
            << QStringLiteral("h0 A,h1 B,1,2,t1 B,h1 C,3")
            << QStringLiteral("page 1,h0 A,h1 B,1,2,page 2,h0 A (continued),t1 B,h1 C,3");
        // A header and four rows fill all 5 lines. The group goes on, so page 2 repeats its header
        // as continued.
        QTest::newRow("continued group")
            << QStringLiteral("h0 A,1,2,3,4,5,6")
            << QStringLiteral("page 1,h0 A,1,2,3,4,page 2,h0 A (continued),5,6");
        // Both open levels are repeated, outer first, on the new page.
        QTest::newRow("nested continued groups")
            << QStringLiteral("h0 A,h1 B,1,2,3,4")
            << QStringLiteral("page 1,h0 A,h1 B,1,2,3,page 2,h0 A (continued),h1 B (continued),4");
        // Three rows leave 2 lines, too few for both headers and row 4. Headers that start
        // together move as one block.
        QTest::newRow("headers starting together move together")
            << QStringLiteral("1,2,3,h0 A,h1 B,4")
            << QStringLiteral("page 1,1,2,3,page 2,h0 A,h1 B,4");
        // Group A ends on page 1, so page 2 gets rows 3 and 4 with no repeated header.
        QTest::newRow("an ended group is not repeated")
            << QStringLiteral("h0 A,1,t0 A,2,3,4")
            << QStringLiteral("page 1,h0 A,1,t0 A,2,page 2,3,4");
    }
    void groupPagination()
    {
        QFETCH(QString, script);
        QFETCH(QString, calls);
        RecordingSink sink;
        // One default column, and 10 lines a page as the comment above the data says.
        Paginator pages({LayoutColumn{}}, QStringLiteral("T"), {QStringLiteral("date")}, 10, 0, 0,
                        sink);
        const QStringList steps = script.split(u',');
        const auto isHeader = [](const QString &step) {
            // "n" steps are headers too, differing only in the new-page flag passed below.
            return step.startsWith(u'h') || step.startsWith(u'n');
        };
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            // The text after "h0 " starts at offset 3. A row step uses its whole text instead.
            const QString text = step.mid(3);
            // Headers one after the other start together, as GroupBreaks hands them on.
            int together = 0;
            // Counts the run of headers starting at this step: in "h0 A,h1 B,1", A gets 2 and B
            // gets 1.
            while (i + together < steps.size() && isHeader(steps.at(i + together)))
                ++together;
            // Arguments are level, text, the new-page flag, and the size of the run from this
            // header on.
            if (isHeader(step))
                pages.groupHeader(step.at(1).digitValue(), text, step.startsWith(u'n'), together);
            else if (step.startsWith(u't'))
                pages.groupTotals(step.at(1).digitValue(), text, {Cell{}});
            else
                pages.addRow({Cell{step}});
        }
        // finish() ends the last page, so calls still held back reach the sink before the
        // comparison.
        pages.finish({});
        // The sink's recorded calls, joined by ',', must match the expected script exactly.
        QCOMPARE(sink.calls.join(u','), calls);
    }

    // Three nested groups, f rows into the innermost, then the groups from level `level`
    // inward end and new ones start together, at every position of a page: no header ever
    // stands last on a page, and every row stands on a page that names each of its groups.
    void headersNeverLastAtAnyPosition_data()
    {
        // level is the outermost group that ends and restarts.
        QTest::addColumn<int>("level");
        for (int level = 0; level < 3; ++level)
            QTest::addRow("new groups from level %d", level) << level;
    }
    void headersNeverLastAtAnyPosition()
    {
        QFETCH(int, level);
        // Filler counts from 0 to 12 move the group change through every line of a 12-line page.
        for (int filler = 0; filler <= 12; ++filler) {
            RecordingSink sink;
            // Each page has 12 lines here, so more body lines fit than in groupPagination.
            Paginator pages({LayoutColumn{}}, QStringLiteral("T"), {QStringLiteral("date")}, 12, 0,
                            0, sink);
            // The three old headers form one run: old0 with 3 headers, old1 with 2, old2 with 1.
            for (int l = 0; l < 3; ++l)
                pages.groupHeader(l, QStringLiteral("old%1").arg(l), false, 3 - l);
            for (int r = 0; r < filler; ++r)
                pages.addRow({Cell{QStringLiteral("row")}});
            // Totals run from the innermost level out: at level 1, level 2's totals come first,
            // then level 1's.
            for (int l = 2; l >= level; --l)
                pages.groupTotals(l, QStringLiteral("Total old%1").arg(l), {Cell{}});
            // The new headers from `level` inward also form one run, with counts 3 - l.
            for (int l = level; l < 3; ++l)
                pages.groupHeader(l, QStringLiteral("new%1").arg(l), false, 3 - l);
            // Three rows give the new groups content, so their headers cannot end the document
            // alone.
            for (int r = 0; r < 3; ++r)
                pages.addRow({Cell{QStringLiteral("row")}});
            pages.finish({});
            // Every filler count is checked on its own recorded calls.
            checkGroupedPages(sink.calls, filler);
        }
    }

    // Each group's totals in the text pages equal sqlite3's sums over the same groups, in
    // the same order; empty values count for nothing and a group of empty values sums to 0.
    void groupTotalsMatchSqlite_data()
    {
        QTest::addColumn<QStringList>("groups");  // of the report
        QTest::addColumn<QStringList>("sqlKeys"); // the same, as sqlite3 writes them
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("outerSubtotals");
        QTest::newRow("region and state")
            << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")}
            << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")} << QString() << true;
        QTest::newRow("region only") << QStringList{QStringLiteral("REGION")}
                                     << QStringList{QStringLiteral("REGION")} << QString() << true;
        // The report groups descending by an expression. sqlite3 gets the same order, with its own
        // spelling of the function.
        QTest::newRow("descending, by expression")
            << QStringList{QStringLiteral("REGION DESC"), QStringLiteral("Upper(STATE)")}
            << QStringList{QStringLiteral("REGION DESC"), QStringLiteral("upper(STATE)")}
            << QString() << true;
        QTest::newRow("filtered") << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")}
                                  << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")}
                                  << QStringLiteral("QTY > 2") << true;
        // No row passes the filter, so only the grand total remains, and it is all zeros.
        QTest::newRow("no rows") << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")}
                                 << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")}
                                 << QStringLiteral("QTY > 1000") << true;
        // Only the outer group has its subtotals turned off, so its total lines disappear while
        // the inner ones stay.
        QTest::newRow("outer group without subtotals")
            << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")}
            << QStringList{QStringLiteral("REGION"), QStringLiteral("STATE")} << QString() << false;
    }
    void groupTotalsMatchSqlite()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, sqlKeys);
        QFETCH(QString, filter);
        QFETCH(bool, outerSubtotals);
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        QVERIFY(sqlite3_open(dir.filePath(QStringLiteral("sales.sqlite")).toUtf8().constData(),
                             &db) == SQLITE_OK);
        // Empty regions and states, a state whose amounts are all empty, negative amounts,
        // a region of one row; enough rows for several pages.
        QCOMPARE(sqlite3_exec(
                     db,
                     "CREATE TABLE SALES (REGION TEXT, STATE TEXT, AMT REAL, QTY INTEGER);"
                     "INSERT INTO SALES VALUES ('West','CA',10.25,1),('West','CA',-3.5,2),"
                     "('West','NV',NULL,3),('West','NV',NULL,NULL),('East','NY',100,4),"
                     "('East','NJ',0.1,5),('East','NJ',0.2,6),('East',NULL,7,7),"
                     "(NULL,'XX',1.5,8),('South','TX',2,9);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                     "INSERT INTO SALES SELECT CASE i % 3 WHEN 0 THEN 'West' WHEN 1 THEN 'East'"
                     " ELSE 'North' END, 'S' || (i % 4), i * 1.25, i FROM n;",
                     nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // 12 lines a page and about fifty rows spread the groups over several pages. Rows are
        // sorted by QTY inside each group.
        QString lib = QStringLiteral("[[report]]\nname = \"G\"\ntitle = \"Sales\"\n"
                                     "datasource = \"sales.sqlite\"\nmaster = \"SALES\"\n"
                                     "lines_per_page = 12\nsort = [\"QTY\"]\n");
        // The filter text goes into the TOML string unquoted, so it must contain no double quote.
        if (!filter.isEmpty())
            lib += QStringLiteral("filter = \"%1\"\n").arg(filter);
        // Groups are written outermost first, and only the first group can have subtotals turned
        // off.
        for (qsizetype g = 0; g < groups.size(); ++g) {
            lib += QStringLiteral("[[report.group]]\nfield = \"%1\"\n").arg(groups.at(g));
            if (g == 0 && !outerSubtotals)
                lib += QStringLiteral("subtotals = false\n");
        }
        // Besides STATE, the columns are AMT summed with two decimals, QTY summed, and AMT
        // counted. These are the three numbers on each total line.
        lib += QStringLiteral(
            "[[report.column]]\nfield = \"STATE\"\nwidth = 24\n"
            "[[report.column]]\nfield = \"AMT\"\nformat = \"0.00\"\nwidth = 10\ntotal = \"sum\"\n"
            "[[report.column]]\nfield = \"QTY\"\nwidth = 6\ntotal = \"sum\"\n"
            "[[report.column]]\nfield = \"AMT\"\nwidth = 6\ntotal = \"count\"\n");
        QFile file(dir.filePath(QStringLiteral("sales.toml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lib.toUtf8());
        file.close();

        // What sqlite3 says, in the order the report shows it: the inner groups of an outer
        // group, then the outer group; the grand total last.
        const QString where = filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter;
        // TOTAL gives 0.0 for an all-NULL group where SUM gives NULL. IFNULL does the same for
        // QTY, and COUNT(AMT) skips NULLs. West/NV gives "0.00|3|0".
        const QString sums =
            QStringLiteral("printf('%.2f', TOTAL(AMT)), IFNULL(SUM(QTY), 0), COUNT(AMT)");
        // keyOrder keeps the direction for ORDER BY, while keys holds only the first word for
        // SELECT and GROUP BY: "REGION DESC" gives "REGION".
        QStringList keyOrder, keys;
        for (const QString &k : sqlKeys) {
            keyOrder << k;
            keys << k.section(u' ', 0, 0);
        }
        QStringList expected;
        // An empty key, which is a NULL, is labelled "Total (none)".
        const auto label = [](const QString &value) {
            return value.isEmpty() ? QStringLiteral("Total (none)")
                                   : QStringLiteral("Total ") + value;
        };
        // One row per outer group, in the report's group order, each with its own sums.
        const QStringList outer =
            sqliteRows(db, QStringLiteral("SELECT %1, %2 FROM SALES%3 GROUP BY %1 ORDER BY %4")
                               .arg(keys.at(0), sums, where, keyOrder.at(0)));
        for (const QString &o : outer) {
            const QString value = o.section(u'|', 0, 0);
            if (keys.size() > 1) {
                // A NULL key must be matched with IS NULL, because = NULL is never true. Other
                // values are quoted into the SQL.
                const QString match = value.isEmpty()
                                          ? QStringLiteral("%1 IS NULL").arg(keys.at(0))
                                          : QStringLiteral("%1 = '%2'").arg(keys.at(0), value);
                // The inner groups of this outer value, with the filter ANDed in, give the same
                // rows the report sees.
                const QStringList inner = sqliteRows(
                    db,
                    QStringLiteral("SELECT %1, %2 FROM SALES WHERE %3%4 GROUP BY %1 ORDER BY %5")
                        .arg(keys.at(1), sums, match,
                             filter.isEmpty() ? QString() : QStringLiteral(" AND ") + filter,
                             keyOrder.at(1)));
                // Each inner total comes before its outer total, as the report prints them.
                for (const QString &i : inner)
                    expected << label(i.section(u'|', 0, 0)) + u'|' + i.section(u'|', 1);
            }
            // With outerSubtotals off, the outer group adds no total line of its own.
            if (outerSubtotals)
                expected << label(value) + u'|' + o.section(u'|', 1);
        }
        // The grand total covers every row that passes the filter. .value(0) takes the single
        // aggregate row, and with no rows it is "0.00|0|0".
        expected << QStringLiteral("Grand total|") +
                        sqliteRows(db, QStringLiteral("SELECT %1 FROM SALES%2").arg(sums, where))
                            .value(0);
        // The database is closed before the report session opens it.
        sqlite3_close(db);

        auto opened = ReportSession::open(file.fileName(), QStringLiteral("G"), {}, {}, {});
        QVERIFY2(opened.session, qPrintable(opened.error.message));
        QVERIFY(opened.session->setOutputDestination(QStringLiteral("T")));
        const QString out = dir.filePath(QStringLiteral("sales.txt"));
        opened.session->setOutputFile(out);
        int pages = 0;
        QVERIFY2(opened.session->execute(&pages), qPrintable(opened.session->error().message));
        QFile text(out);
        QVERIFY(text.open(QIODevice::ReadOnly));
        // The label ends at the blank before three numbers: a signed two-decimal sum, then two
        // whole numbers. "Total West  12.50  30  4" becomes "Total West|12.50|30|4".
        const QRegularExpression totalLine(QStringLiteral(
            "^\\s*((?:Total|Grand total).*?)\\s+(-?\\d+\\.\\d\\d)\\s+(\\d+)\\s+(\\d+)$"));
        QStringList seen;
        // Only lines that match the pattern are kept, in order, so body rows and headers are
        // skipped.
        for (const QString &line : QString::fromUtf8(text.readAll()).split(u'\n')) {
            const auto m = totalLine.match(line);
            if (m.hasMatch())
                seen << QStringList{m.captured(1), m.captured(2), m.captured(3), m.captured(4)}
                            .join(u'|');
        }
        // Labels, values and order must all match sqlite3's.
        QCOMPARE(seen, expected);
        // Several pages prove that totals survive page breaks. Only the case with no rows may fit
        // on one page.
        QVERIFY(pages > 1 || filter == QStringLiteral("QTY > 1000"));
    }
};

// Builds main() without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(ReportLayoutTest)
#include "tst_reportlayout.moc"
