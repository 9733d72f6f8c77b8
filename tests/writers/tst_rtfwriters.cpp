/*
 * Writes small documents through the RTF merge writer and the report writer into temporary
 * directories, then parses the bytes back with the test RTF reader and compares the recovered
 * blocks with expected text. The merge test runs once per data row and puts that row's value into
 * the second cell of the first data row, so one test body covers escaping, Unicode and the text
 * form of each type. The report tests reduce the parsed blocks to a compact list of strings, so
 * page order, boldness and cell text are checked in one comparison. The misuse test checks that a
 * failed call leaves the directory empty.
 */
#include "datawriter.h"
#include "reportrtfwriter.h"
#include "rtfreader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using orv::test::RtfBlock;
using orv::writers::CellAlign;
using orv::writers::ReportCell;
using orv::writers::ReportColumn;

namespace {

// Returns an empty array when the file cannot be opened, so a missing output shows up as a parse
// error or a failed comparison rather than a crash.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when every byte is at most 0x7F; an empty array counts as ASCII.
bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

} // namespace

class TestRtfWriters final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a value written into a cell with the text the reader must recover from that
    // cell. The integer's magnitude is one past 2^53, which a double cannot hold exactly, so its
    // exact digits are expected. The null row expects an empty cell.
    void mergeDocumentIsOneTable_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("RTF specials") << QVariant(u"C:\\data {draft}"_s) << u"C:\\data {draft}"_s;
        QTest::newRow("accents") << QVariant(u"Zoë Ærø"_s) << u"Zoë Ærø"_s;
        QTest::newRow("CJK") << QVariant(u"日本語"_s) << u"日本語"_s;
        QTest::newRow("beyond the BMP") << QVariant(u"a😀b"_s) << u"a😀b"_s;
        QTest::newRow("tab and line") << QVariant(u"a\tb\nc"_s) << u"a\tb\nc"_s;
        QTest::newRow("control word lookalike") << QVariant(u"\\par x"_s) << u"\\par x"_s;
        QTest::newRow("digits after a break") << QVariant(u"x\n12"_s) << u"x\n12"_s;
        QTest::newRow("integer") << QVariant(qint64(-9007199254740993)) << u"-9007199254740993"_s;
        QTest::newRow("real") << QVariant(0.1) << u"0.1"_s;
        QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << u"2024-02-29"_s;
        QTest::newRow("logical") << QVariant(true) << u"True"_s;
        QTest::newRow("null") << QVariant() << QString();
    }

    void mergeDocumentIsOneTable()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"merge.rtf"_s);
        // The factory is asked for the 'M' writer. The column names go out as the first table row,
        // braces included.
        auto writer = orv::writers::makeDataWriter('M');
        QList<orv::writers::Column> columns(2);
        columns[0].name = u"CUSTOMER.Name"_s;
        columns[1].name = u"Value {x}"_s;
        QVERIFY(writer->begin(target, columns));
        QVERIFY(writer->writeRow({u"first"_s, value}));
        // This row starts with a null, which must come back as an empty cell rather than a missing
        // one, keeping the row at two cells.
        QVERIFY(writer->writeRow({QVariant(), u"last"_s}));
        QVERIFY(writer->finish());

        const QByteArray bytes = readAll(target);
        QVERIFY(isAscii(bytes)); // everything beyond ASCII goes as \u
        const orv::test::RtfDocument doc = orv::test::readRtf(bytes);
        QCOMPARE(doc.error, QString());
        // The table comes first and nothing with text interrupts it.
        QList<QStringList> rows;
        // Row blocks are collected in order. Any other block may only hold whitespace, so a stray
        // paragraph of text before or between the rows fails the test.
        for (const RtfBlock &block : doc.blocks) {
            if (block.kind == RtfBlock::Row)
                rows << block.cells;
            else
                QVERIFY(block.cells.join(QString()).trimmed().isEmpty());
        }
        // The header row comes first, then the two data rows. For the null value the expected text
        // is an empty QString, which matches the empty cell.
        const QList<QStringList> expected{
            {u"CUSTOMER.Name"_s, u"Value {x}"_s}, {u"first"_s, text}, {QString(), u"last"_s}};
        QCOMPARE(rows, expected);
    }

    // Two pages: the first has two header lines, the second has one header line and a totals row.
    // The backslash in Bo\b, and the braces and accent in the title, check escaping in cells and
    // in headings.
    void reportPagesTablesAndTotals()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"report.rtf"_s);
        orv::writers::ReportRtfWriter writer;
        const QList<ReportColumn> columns{{u"Customer"_s, 20, CellAlign::Left},
                                          {u"Amount"_s, 10, CellAlign::Right}};
        QVERIFY(writer.begin(target, u"Orders for {Zoë}"_s));
        QVERIFY(writer.beginPage(3, {u"Run 2024-05-01"_s, u"Page 3"_s}));
        QVERIFY(writer.headings(columns));
        QVERIFY(writer.row({{u"Ann"_s, CellAlign::Left}, {u"1.00"_s, CellAlign::Right}}));
        QVERIFY(writer.row({{u"Bo\\b"_s, CellAlign::Left}, {u"2.00"_s, CellAlign::Right}}));
        QVERIFY(writer.endPage());
        QVERIFY(writer.beginPage(4, {u"Page 4"_s}));
        QVERIFY(writer.headings(columns));
        QVERIFY(writer.row({{u"Cé"_s, CellAlign::Left}, {u"3.00"_s, CellAlign::Right}}));
        QVERIFY(writer.totals({{u"Total"_s, CellAlign::Left}, {u"6.00"_s, CellAlign::Right}}));
        QVERIFY(writer.endPage());
        QVERIFY(writer.finish());

        const orv::test::RtfDocument doc = orv::test::readRtf(readAll(target));
        QCOMPARE(doc.error, QString());
        QCOMPARE(doc.title, u"Orders for {Zoë}"_s);
        QStringList flow; // a compact picture of the document
        // Page breaks become <page>. Rows become their cells joined by '|', and paragraphs become
        // their joined text, each prefixed with B when bold. Empty paragraphs are dropped, so
        // spacing does not affect the comparison.
        for (const RtfBlock &b : doc.blocks) {
            if (b.kind == RtfBlock::PageBreak)
                flow << u"<page>"_s;
            else if (b.kind == RtfBlock::Row)
                flow << (b.bold ? u"B|"_s : u"|"_s) + b.cells.join(u'|');
            else if (!b.cells.join(QString()).isEmpty())
                flow << (b.bold ? u"B:"_s : u":"_s) + b.cells.join(QString());
        }
        // The title opens each page in bold, followed by that page's header lines. Headings and
        // the totals row are bold rows; data rows are not.
        const QStringList expected{
            u"B:Orders for {Zoë}"_s,
            u":Run 2024-05-01"_s,
            u":Page 3"_s,
            u"B|Customer|Amount"_s,
            u"|Ann|1.00"_s,
            u"|Bo\\b|2.00"_s,
            u"<page>"_s,
            u"B:Orders for {Zoë}"_s,
            u":Page 4"_s,
            u"B|Customer|Amount"_s,
            u"|Cé|3.00"_s,
            u"B|Total|6.00"_s,
        };
        QCOMPARE(flow, expected);
        // Every row, headings and totals included, must carry left then right alignment, following
        // the two columns.
        for (const RtfBlock &row : doc.rows())
            QCOMPARE(row.alignments, (QList<char>{'l', 'r'}));
    }

    // A group's header is one cell across the table; its totals put the label into the
    // first run of empty cells, merged into one cell.
    void reportGroups()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"groups.rtf"_s);
        orv::writers::ReportRtfWriter writer;
        const QList<ReportColumn> columns{{u"No"_s, 5, CellAlign::Right},
                                          {u"Customer"_s, 20, CellAlign::Left},
                                          {u"St"_s, 3, CellAlign::Left},
                                          {u"Amount"_s, 10, CellAlign::Right}};
        QVERIFY(writer.begin(target, u"Sales"_s));
        QVERIFY(writer.beginPage(1, {}));
        QVERIFY(writer.headings(columns));
        QVERIFY(writer.groupHeader(0, u"Region West"_s));
        QVERIFY(writer.row({{u"1"_s, CellAlign::Right},
                            {u"Ann"_s, CellAlign::Left},
                            {u"CA"_s, CellAlign::Left},
                            {u"1.00"_s, CellAlign::Right}}));
        // The totals leave cells 1 and 2 empty, so the label goes into them as one merged cell.
        // The expected row shows the label in the second cell and an empty third cell.
        QVERIFY(writer.groupTotals(0, u"Total West"_s,
                                   {{u"1"_s, CellAlign::Right},
                                    {QString(), CellAlign::Left},
                                    {QString(), CellAlign::Left},
                                    {u"1.00"_s, CellAlign::Right}}));
        // finish is called while the page is still open and must still succeed.
        QVERIFY(writer.finish());

        const QByteArray rtf = readAll(target);
        const orv::test::RtfDocument doc = orv::test::readRtf(rtf);
        QCOMPARE(doc.error, QString());
        QStringList rows;
        for (const RtfBlock &b : doc.rows())
            rows << (b.bold ? u"B|"_s : u"|"_s) + b.cells.join(u'|');
        // The group header comes back as a single bold cell.
        QCOMPARE(rows, (QStringList{u"B|No|Customer|St|Amount"_s, u"B|Region West"_s,
                                    u"|1|Ann|CA|1.00"_s, u"B|1|Total West||1.00"_s}));
        // There is exactly one \clmrg in the whole file. The totals' merge spans two cells, and
        // the group header spans the table without merged cells.
        QVERIFY(rtf.contains("\\clmgf"));
        QCOMPARE(rtf.count("\\clmrg"), 1);
    }

    // The misuse code picks a branch in reportMisuseFailsWithoutAFile: 0 is a row with no
    // headings, 1 is a row with fewer cells than headings, and 2 is headings before any page.
    void reportMisuseFailsWithoutAFile_data()
    {
        QTest::addColumn<int>("misuse");
        QTest::newRow("row before headings") << 0;
        QTest::newRow("cells and columns differ") << 1;
        QTest::newRow("headings outside a page") << 2;
    }

    void reportMisuseFailsWithoutAFile()
    {
        QFETCH(int, misuse);
        QTemporaryDir dir;
        orv::writers::ReportRtfWriter writer;
        QVERIFY(writer.begin(dir.filePath(u"r.rtf"_s), u"T"_s));
        bool ok = true;
        if (misuse == 2) {
            // A ReportColumn given only a name; its other members take their defaults.
            ok = writer.headings({{u"A"_s}});
        } else {
            QVERIFY(writer.beginPage(1, {}));
            if (misuse == 1) {
                QVERIFY(writer.headings({{u"A"_s}, {u"B"_s}}));
                ok = writer.row({{u"only one"_s}});
            } else {
                ok = writer.row({{u"x"_s}});
            }
        }
        // Whatever the misuse, the call fails with a message and finish then fails too. The
        // directory is left with no file, not even a partial or hidden one.
        QVERIFY(!ok);
        QVERIFY(!writer.errorString().isEmpty());
        QVERIFY(!writer.finish());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_APPLESS_MAIN(TestRtfWriters)
#include "tst_rtfwriters.moc"
