// The workbook and HTML report writers, read back by independent readers: openpyxl for the
// workbook, python3's html.parser (strict) for the page.
#include "htmlreportwriter.h"
#include "pyreader.h"
#include "workbookwriter.h"
#include "xlsxformat.h"

#include <QDate>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using orv::writers::ColumnType;

class WorkbookWriterTest final : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class; each test uses its own file name inside it.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void excelFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<QString>("excel");
        const int number = int(ColumnType::Number), date = int(ColumnType::Date);
        // The literal parentheses of the accounting format are quoted. Yes;No, an empty format and
        // any format on a text column all yield an empty string.
        QTest::newRow("accounting")
            << u"#,##0.00;(#,##0.00)"_s << number << false << u"#,##0.00;\"(\"#,##0.00\")\""_s;
        QTest::newRow("percent") << u"0.0%"_s << number << false << u"0.0%"_s;
        QTest::newRow("text around") << u"EUR 0.00"_s << number << false << u"\"EUR \"0.00"_s;
        QTest::newRow("logical") << u"Yes;No"_s << number << false << QString();
        QTest::newRow("no format") << QString() << number << false << QString();
        QTest::newRow("text column") << u"0.00"_s << int(ColumnType::Text) << false << QString();
        // Date letters map to lower case (MM to mm, MMM to mmm), ap becomes AM/PM, and
        // single-quoted text becomes double-quoted.
        QTest::newRow("date") << u"dd.MM.yyyy"_s << date << false << u"dd.mm.yyyy"_s;
        QTest::newRow("month name") << u"MMM yyyy"_s << date << false << u"mmm yyyy"_s;
        QTest::newRow("date-time 12h")
            << u"d/M/yy h:mm ap"_s << date << true << u"d/m/yy h:mm AM/PM"_s;
        QTest::newRow("quoted text")
            << u"'week of' dd MMM"_s << date << false << u"\"week of\" dd mmm"_s;
        // With no format, or with an unknown letter such as Q, a date column falls back to the ISO
        // form, with hh:mm:ss added when the column has a time.
        QTest::newRow("plain date") << QString() << date << false << u"yyyy-mm-dd"_s;
        QTest::newRow("plain date-time") << QString() << date << true << u"yyyy-mm-dd hh:mm:ss"_s;
        QTest::newRow("unknown letter") << u"dd Q yyyy"_s << date << false << u"yyyy-mm-dd"_s;
    }
    void excelFormat()
    {
        QFETCH(QString, format);
        QFETCH(int, type);
        QFETCH(bool, hasTime);
        QFETCH(QString, excel);
        QCOMPARE(orv::writers::excelNumberFormat(format, ColumnType(type), hasTime), excel);
    }

    // A sheet limit of 4 rows (header and 3): 8 rows and a subtotal go on over three
    // sheets, each with its header, none lost.
    void rowsPastTheLimitGoOnInANewSheet()
    {
        const QString file = m_dir.filePath(u"over.xlsx"_s);
        // Eight data rows and one subtotal make nine rows below the headers; at three per sheet
        // they fill exactly three sheets.
        orv::writers::WorkbookWriter writer(4, 1);
        QList<orv::writers::Column> columns(2);
        columns[0].name = u"N"_s;
        columns[0].type = ColumnType::Number;
        columns[1].name = u"DAY"_s;
        columns[1].type = ColumnType::Date;
        QVERIFY2(writer.begin(file, columns), qPrintable(writer.errorString()));
        for (int i = 1; i <= 8; ++i)
            QVERIFY(writer.writeRow({i, QDate(2024, 1, i)}));
        // The subtotal row holds 36, the sum of 1 to 8, with the date cell left null.
        QVERIFY(writer.groupTotals(0, u"Total"_s, {36, QVariant()}));
        QVERIFY2(writer.finish(), qPrintable(writer.errorString()));
        QCOMPARE(writer.sheetCount(), 3);

        orv::test::PyResult py;
        const QJsonArray sheets = orv::test::readWorkbook(file, &py);
        // Exit code 3 from the reader means openpyxl is missing, and the test is skipped rather
        // than failed.
        if (py.exitCode == 3)
            QSKIP("python3-openpyxl is not installed");
        QVERIFY2(py.exitCode == 0, qPrintable(py.error));
        QCOMPARE(sheets.size(), 3);
        QStringList seen;
        for (const auto &s : sheets) {
            const QJsonObject sheet = s.toObject();
            const QJsonArray rows = sheet[u"rows"_s].toArray();
            // Each sheet repeats the frozen header row and the autofilter over columns A to B.
            QCOMPARE(sheet[u"freeze"_s].toString(), u"A2"_s);
            QVERIFY(sheet[u"filter"_s].toString().startsWith(u"A1:B"_s));
            // As read here, each cell is an array whose items 0 to 3 are the value, the cell type,
            // the number format and boldness.
            const QJsonArray header = rows.at(0).toObject()[u"cells"_s].toArray();
            QCOMPARE(header.at(0).toArray().at(0).toString(), u"N"_s);
            QVERIFY(header.at(0).toArray().at(3).toBool()); // bold
            for (qsizetype r = 1; r < rows.size(); ++r) {
                const QJsonObject row = rows.at(r).toObject();
                const QJsonArray cells = row[u"cells"_s].toArray();
                const bool bold = cells.at(0).toArray().at(3).toBool();
                // Bold rows (the subtotal) sit at outline level 0; data rows sit at level 1.
                QCOMPARE(row[u"level"_s].toInt(), bold ? 0 : 1);
                seen << cells.at(0).toArray().at(0).toString();
                if (!bold) {
                    // Plain data rows hold the date as a date cell with the ISO format that
                    // excelNumberFormat gives a date column with no format.
                    QCOMPARE(cells.at(1).toArray().at(1).toString(), u"d"_s);
                    QCOMPARE(cells.at(1).toArray().at(2).toString(), u"yyyy-mm-dd"_s);
                }
            }
        }
        // Every value appears once, in order, across the three sheets, with the subtotal last.
        QCOMPARE(seen, (QStringList{u"1.0"_s, u"2.0"_s, u"3.0"_s, u"4.0"_s, u"5.0"_s, u"6.0"_s,
                                    u"7.0"_s, u"8.0"_s, u"36.0"_s}));
    }

    // The page's escaping, to the byte: markup and both quotes as references (a value is
    // safe in text and in an attribute quoted either way), a reference in the value
    // escaped again, control characters as blanks, other text as UTF-8.
    void htmlEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("html");
        QTest::newRow("markup") << u"<script>x</script>"_s
                                << QByteArray("&lt;script&gt;x&lt;/script&gt;");
        QTest::newRow("quotes") << u"\"a\" 'b'"_s << QByteArray("&quot;a&quot; &#39;b&#39;");
        // An existing reference is escaped again, so &amp; becomes &amp;amp; and the page shows
        // the text as typed.
        QTest::newRow("reference") << u"&amp; &#60;"_s << QByteArray("&amp;amp; &amp;#60;");
        // Tab, newline, \x01 and \x7f each become one space, which gives the two trailing blanks.
        QTest::newRow("controls") << u"a\tb\nc\x01\x7f"_s << QByteArray("a b c  ");
        // Non-ASCII text is written as raw UTF-8 bytes, with no references.
        QTest::newRow("accents") << u"été ≥ 1"_s << QByteArray("\xc3\xa9t\xc3\xa9 \xe2\x89\xa5 1");
    }
    void htmlEscape()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, html);
        QCOMPARE(orv::writers::HtmlReportWriter::escape(text), html);
    }

    // Hostile texts in every place a text goes come out as text, in a well-formed page.
    void htmlEscapesEveryValue()
    {
        const QString file = m_dir.filePath(u"hostile.html"_s);
        // One string with markup, a single quote, an ampersand and double quotes. It is used as
        // the title, a header line, a heading, a group header and a cell.
        const QString evil = u"<script>alert('x')</script> & \"q\""_s;
        using orv::writers::CellAlign;
        orv::writers::HtmlReportWriter writer;
        QVERIFY(writer.begin(file, evil, true));
        QVERIFY(writer.beginPage(1, {evil}));
        QVERIFY(writer.headings({{evil, 10, CellAlign::Left}, {u"Amount"_s, 8, CellAlign::Right}}));
        QVERIFY(writer.groupHeader(0, evil));
        QVERIFY(writer.row({{evil, CellAlign::Left}, {u"1.00"_s, CellAlign::Right}}));
        QVERIFY(writer.row({{u"a&b"_s, CellAlign::Left}, {u"2.00"_s, CellAlign::Right}}));
        QVERIFY(writer.groupTotals(0, u"Total <b>"_s,
                                   {{QString(), CellAlign::Left}, {u"3.00"_s, CellAlign::Right}}));
        QVERIFY(writer.totals({{u"Total"_s, CellAlign::Left}, {u"3.00"_s, CellAlign::Right}}));
        QVERIFY(writer.endPage());
        QVERIFY2(writer.finish(), qPrintable(writer.errorString()));

        // checkhtml.py parses the page strictly and prints one line per table row: a bracketed
        // marker, then the cells joined by '|'. Exit code 0 means the page parsed.
        const orv::test::PyResult py = orv::test::runPython(u"checkhtml.py"_s, {file});
        QVERIFY2(py.exitCode == 0, qPrintable(py.error));
        const QStringList rows = QString::fromUtf8(py.out).split(u'\n', Qt::SkipEmptyParts);
        // The hostile string comes back as its original text in every place, so the parser decoded
        // each value to what was written. Total <b> stays text rather than becoming a tag.
        const QStringList expected{u"[]"_s + evil + u"|Amount"_s, u"[g]"_s + evil,
                                   u"[]"_s + evil + u"|1.00"_s,   u"[b]a&b|2.00"_s,
                                   u"[s]Total <b>|3.00"_s,        u"[t]Total|3.00"_s};
        QCOMPARE(rows, expected);
    }
};

QTEST_GUILESS_MAIN(WorkbookWriterTest)
#include "tst_workbookwriter.moc"
