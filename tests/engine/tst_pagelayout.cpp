// The page layout as a reader sees it, through the runtime library as the program runs it,
// over the demo database and a bigger generated table: a page range gives the same pages
// as the whole report (text pages, RTF, PDF), columns without a width never cut their own
// texts, whole numbers stand right, date totals read in their format, headings follow
// their column's type, and a group that goes on across a page repeats its header.
#include "rtfreader.h"
#include "ttrptfixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using orv::test::Ttrpt;

namespace {

QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList tokens(const QString &text)
{
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    return text.split(blank, Qt::SkipEmptyParts);
}

// Each page's text of a file of the destination, in reading order.
QStringList pageTexts(char destination, const QString &path)
{
    if (destination == 'T')
        return QString::fromUtf8(orv::test::readAll(path)).split(u'\f');
    if (destination == ' ') {
        QStringList pages = tool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), path, QStringLiteral("-")})
                                .split(u'\f');
        pages.removeLast(); // after the last form feed
        return pages;
    }
    const orv::test::RtfDocument doc = orv::test::readRtf(orv::test::readAll(path));
    QStringList pages{QString()};
    for (const orv::test::RtfBlock &b : doc.blocks) {
        if (b.kind == orv::test::RtfBlock::PageBreak)
            pages << QString();
        else
            pages.last() += b.cells.join(u' ') + u'\n';
    }
    return pages;
}

struct Word
{
    QString text;
    double xMin = 0, yMin = 0, xMax = 0;
};

// The words of each page of a PDF with their boxes, in points.
QList<QList<Word>> pdfWords(const QString &path)
{
    const QString html =
        tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QList<QList<Word>> pages;
    for (const QString &page : html.split(QStringLiteral("<page ")).mid(1)) {
        QList<Word> words;
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            words << Word{m.captured(4).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                          m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble()};
        }
        pages << words;
    }
    return pages;
}

// The generated table: 1200 sales in 3 regions and 9 states, dates over two years, amounts
// from 2 to 4 digits, 7-digit quantities, a quantity that is empty in the first row.
const char *const kBigTable =
    "CREATE TABLE SALES (ID INTEGER, REGION TEXT, STATE TEXT, SECTION TEXT, DAY TEXT,"
    " AMT INTEGER, BIG INTEGER, QTY INTEGER, NOTE TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)"
    "INSERT INTO SALES SELECT i, CASE i % 3 WHEN 0 THEN 'East' WHEN 1 THEN 'North' ELSE"
    " 'West' END, 'S' || (i % 9), 'Section ' || (i % 7), date('2023-01-01', '+' ||"
    " ((i * 263) % 700) || ' days'), 10 + (i * 7919) % 4990, 1000000 + (i * 104729) % 8999999,"
    " CASE WHEN i = 1 THEN NULL ELSE i % 50 END, 'Note ' || i FROM n;";

// The page-layout reports; NARROW is repeated with other lines per page.
const char *const kLibrary = R"toml([[report]]
name = "Big"
title = "Sales by region and state"
datasource = "big.sqlite"
master = "SALES"
sort = ["ID"]
lines_per_page = 50
  [[report.group]]
  field = "REGION"
  header = "Region {value}"
  [[report.group]]
  field = "STATE"
  header = "State {value}"
  [[report.column]]
  field = "ID"
  width = 6
  [[report.column]]
  field = "NOTE"
  width = 12
  [[report.column]]
  field = "DAY"
  heading = "First"
  width = 9
  format = "dd.MM.yy"
  total = "min"
  [[report.column]]
  field = "DAY"
  heading = "Last"
  width = 9
  format = "dd.MM.yy"
  total = "max"
  [[report.column]]
  field = "AMT"
  heading = "Amount"
  width = 10
  format = "$#,##0"
  total = "sum"
  [[report.column]]
  field = "QTY"
  heading = "Qty"
  width = 8
  format = "#,##0"
  total = "sum"

[[report]]
name = "Euro"
title = "Amounts in German"
datasource = "big.sqlite"
master = "SALES"
sort = ["ID"]
locale = "de_DE"
  [[report.column]]
  field = "ID"
  [[report.column]]
  field = "AMT / 4"
  heading = "Betrag"
  format = "#,##0.00"
  total = "sum"
  [[report.column]]
  field = "AMT"
  heading = "Ganz"
  format = "#,##0"

[[report]]
name = "Expressions"
title = "Computed columns"
datasource = "big.sqlite"
master = "SALES"
sort = ["ID"]
  [[report.column]]
  field = "ID"
  [[report.column]]
  field = "QTY * 2"
  heading = "Double"
  [[report.column]]
  field = "Upper(NOTE)"
  heading = "Shout"
)toml";

// Every column sized from its texts: 7-digit numbers, dates, long headings.
QString narrowReport(int linesPerPage)
{
    return QStringLiteral(R"(
[[report]]
name = "Narrow%1"
title = "Widths"
datasource = "big.sqlite"
master = "SALES"
sort = ["ID"]
paper = "A4"
lines_per_page = %1
  [[report.column]]
  field = "SECTION"
  [[report.column]]
  field = "DAY"
  heading = "Day of sale"
  [[report.column]]
  field = "BIG"
  heading = "Big number"
  format = "#,##0"
  [[report.column]]
  field = "BIG"
  heading = "Raw"
  total = "sum"
  [[report.column]]
  field = "NOTE"
)")
        .arg(linesPerPage);
}

} // namespace

class PageLayoutTest final : public QObject
{
    Q_OBJECT

    Ttrpt api;
    QTemporaryDir dir;
    QString library;
    QString demo;

    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs a report into name; the pages the run reports, or -1 on a failure.
    int run(const QString &lib, const QString &report, char destination, const QString &name,
            int begin = 0, int end = 0)
    {
        const int32_t h = api.open(lib, report);
        if (!h) {
            qWarning() << api.error(0).message;
            return -1;
        }
        api.setBeginPage(h, begin);
        api.setEndPage(h, end);
        const Ttrpt::Run r = api.run(h, destination, path(name));
        api.endReport(h);
        if (!r.ok)
            qWarning() << r.code << r.message;
        return r.ok ? r.pages : -1;
    }

    static bool makeDatabase(const QString &file, const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the PDF back");
        QVERIFY(makeDatabase(path(QStringLiteral("big.sqlite")), kBigTable));
        QVERIFY(makeDatabase(path(QStringLiteral("demo.sqlite")),
                             orv::test::readAll(QStringLiteral(ORVANTA_EXAMPLES "/demo.sql"))));
        QVERIFY(QFile::copy(QStringLiteral(ORVANTA_EXAMPLES "/demo.toml"),
                            path(QStringLiteral("demo.toml"))));
        demo = path(QStringLiteral("demo.toml"));
        QString text = QString::fromUtf8(kLibrary);
        for (int lines = 60; lines <= 100; lines += 5)
            text += narrowReport(lines);
        QFile file(path(QStringLiteral("layout.toml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        library = file.fileName();
        api.initRuntimeInstance();
        qputenv("SOURCE_DATE_EPOCH", "1767225600"); // the same run date on every page
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    // Pages begin..end of a range are, token for token, those pages of the whole report.
    void pageRangeIsThoseOfTheWholeReport_data()
    {
        QTest::addColumn<bool>("demoLibrary");
        QTest::addColumn<QString>("report");
        QTest::addColumn<char>("destination");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        for (const auto &[name, dest] : {std::pair{"text", 'T'}, {"rtf", 'R'}, {"pdf", ' '}}) {
            QTest::addRow("big 12-14 %s", name)
                << false << QStringLiteral("Big") << dest << 12 << 14;
            QTest::addRow("big 2-3 %s", name) << false << QStringLiteral("Big") << dest << 2 << 3;
            QTest::addRow("demo grouped 2-3 %s", name)
                << true << QStringLiteral("Sales by Region") << dest << 2 << 3;
            QTest::addRow("narrow 2-2 %s", name)
                << false << QStringLiteral("Narrow90") << dest << 2 << 2;
        }
    }
    void pageRangeIsThoseOfTheWholeReport()
    {
        QFETCH(bool, demoLibrary);
        QFETCH(QString, report);
        QFETCH(char, destination);
        QFETCH(int, begin);
        QFETCH(int, end);
        const QString lib = demoLibrary ? demo : library;
        const int all = run(lib, report, destination, QStringLiteral("whole.out"));
        QVERIFY(all >= end);
        QCOMPARE(run(lib, report, destination, QStringLiteral("range.out"), begin, end),
                 end - begin + 1);
        const QStringList whole = pageTexts(destination, path(QStringLiteral("whole.out")));
        const QStringList range = pageTexts(destination, path(QStringLiteral("range.out")));
        QCOMPARE(range.size(), end - begin + 1);
        for (int p = begin; p <= end; ++p) {
            const QStringList expected = tokens(whole.at(p - 1));
            QCOMPARE(tokens(range.at(p - begin)), expected);
            if (destination == ' ') // the footer counts the whole report's pages
                QVERIFY(
                    expected.join(u' ').contains(QStringLiteral("Page %1 of %2").arg(p).arg(all)));
        }
    }

    // Columns without a width are as wide as their widest text as drawn, at every size the
    // font takes (the lines per page set it): nothing is cut, no number turns into #.
    void widthsHoldTheirTexts_data()
    {
        QTest::addColumn<int>("linesPerPage");
        for (int lines = 60; lines <= 100; lines += 5)
            QTest::addRow("%d lines", lines) << lines;
    }
    void widthsHoldTheirTexts()
    {
        QFETCH(int, linesPerPage);
        const QString file = QStringLiteral("narrow.pdf");
        // The first page sizes the columns: it holds the widest texts they are sized from.
        QVERIFY(run(library, QStringLiteral("Narrow%1").arg(linesPerPage), ' ', file, 1, 1) == 1);
        const QString text = pageTexts(' ', path(file)).join(u'\f');
        QStringList cut;
        for (const QString &line : text.split(u'\n')) {
            if (line.contains(u'#') || line.contains(u'…'))
                cut << line;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QVERIFY(text.contains(QStringLiteral("Day of sale")));
        QVERIFY(text.contains(QStringLiteral("Big number")));
    }

    // Numbers end on their decimal point, which the column's format says: whole numbers
    // under "$#,##0" or "#,##0" end together whatever their separators; de_DE decimals too.
    void numbersStandOnTheirPoint_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("pattern"); // the words of one column
        QTest::addColumn<QChar>("grouping");
        QTest::addColumn<double>("left"); // points: the words of columns further left
        QTest::newRow("dollars") << QStringLiteral("Big") << QStringLiteral("^\\$[\\d,]+$")
                                 << QChar(u',') << 0.0;
        QTest::newRow("grouped whole numbers")
            << QStringLiteral("Euro") << QStringLiteral("^\\d{1,3}(\\.\\d{3})*$") << QChar(u'.')
            << 100.0;
        QTest::newRow("de_DE decimals")
            << QStringLiteral("Euro") << QStringLiteral("^[\\d.]+,\\d\\d$") << QChar(u'.') << 0.0;
    }
    void numbersStandOnTheirPoint()
    {
        QFETCH(QString, report);
        QFETCH(QString, pattern);
        QFETCH(QChar, grouping);
        QFETCH(double, left);
        QVERIFY(run(library, report, ' ', QStringLiteral("money.pdf"), 1, 2) == 2);
        const QRegularExpression re(pattern);
        for (const QList<Word> &page : pdfWords(path(QStringLiteral("money.pdf")))) {
            double footer = 1e9; // the page numbers below it are no amounts
            for (const Word &w : page)
                footer = w.text == QStringLiteral("Page") ? w.yMin - 1 : footer;
            QList<double> ends;
            bool grouped = false, plain = false;
            for (const Word &w : page) {
                if (!re.match(w.text).hasMatch() || w.xMin < left || w.yMin >= footer)
                    continue;
                ends << w.xMax;
                (w.text.contains(grouping) ? grouped : plain) = true;
            }
            QVERIFY(ends.size() > 10 && grouped && plain);
            const auto [lo, hi] = std::minmax_element(ends.begin(), ends.end());
            QVERIFY2(*hi - *lo < 0.5, qPrintable(QStringLiteral("%1 to %2").arg(*lo).arg(*hi)));
        }
    }

    // A minimum or maximum of dates reads in the column's format, in every paginated format.
    void dateTotalsTakeTheirFormat_data()
    {
        QTest::addColumn<char>("destination");
        QTest::newRow("text") << 'T';
        QTest::newRow("rtf") << 'R';
        QTest::newRow("pdf") << ' ';
    }
    void dateTotalsTakeTheirFormat()
    {
        QFETCH(char, destination);
        QVERIFY(run(library, QStringLiteral("Big"), destination, QStringLiteral("dates.out")) > 0);
        const QString text = pageTexts(destination, path(QStringLiteral("dates.out"))).join(u'\n');
        static const QRegularExpression iso(QStringLiteral("\\d{4}-\\d\\d-\\d\\d"));
        static const QRegularExpression total(QStringLiteral("^\\s*(Total|Grand total)\\b"));
        for (const QString &line : text.split(u'\n')) {
            if (total.match(line).hasMatch())
                QVERIFY2(!iso.match(line).hasMatch() && !line.contains(u'…'), qPrintable(line));
        }
        static const QRegularExpression grand(QStringLiteral(
            "Grand total\\D*(\\d\\d\\.\\d\\d\\.\\d\\d)\\D+(\\d\\d\\.\\d\\d\\.\\d\\d)"));
        const auto m = grand.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text.right(600)));
        QCOMPARE(m.captured(1), QStringLiteral("01.01.23"));
        QCOMPARE(m.captured(2), QStringLiteral("30.11.24")); // 2023-01-01 + 699 days
    }

    // Headings of computed columns follow the expression's type, not the first value
    // (empty here): "QTY * 2" stands right, "Upper(NOTE)" left.
    void expressionHeadingsFollowTheirType()
    {
        QVERIFY(run(library, QStringLiteral("Expressions"), 'R', QStringLiteral("expr.rtf")) > 0);
        const orv::test::RtfDocument doc =
            orv::test::readRtf(orv::test::readAll(path(QStringLiteral("expr.rtf"))));
        const QList<orv::test::RtfBlock> rows = doc.rows();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().cells, (QStringList{QStringLiteral("Id"), QStringLiteral("Double"),
                                                  QStringLiteral("Shout")}));
        QCOMPARE(rows.first().alignments, (QList<char>{'r', 'r', 'l'}));

        QVERIFY(run(library, QStringLiteral("Expressions"), ' ', QStringLiteral("expr.pdf"), 1, 1));
        const QList<Word> words = pdfWords(path(QStringLiteral("expr.pdf"))).value(0);
        double heading = 0, value = 0;
        for (const Word &w : words) {
            if (w.text == QStringLiteral("Double"))
                heading = w.xMax;
            else if (w.text == QStringLiteral("98")) // row 49 (row 98 is on page 2)
                value = w.xMax;
        }
        QVERIFY(heading > 0 && value > 0);
        QVERIFY2(qAbs(heading - value) < 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(heading).arg(value)));
    }

    // A page that opens inside a group starts with the headers of the groups that go on,
    // marked "(continued)": on the same pages in text pages, RTF and PDF.
    void continuedGroupsRepeatTheirHeaders()
    {
        QList<QList<int>> continued;
        for (const char destination : {'T', 'R', ' '}) {
            QVERIFY(run(library, QStringLiteral("Big"), destination, QStringLiteral("cont.out")) >
                    0);
            const QStringList pages = pageTexts(destination, path(QStringLiteral("cont.out")));
            QList<int> marked;
            for (qsizetype p = 0; p < pages.size(); ++p) {
                if (pages.at(p).contains(QStringLiteral("(continued)")))
                    marked << int(p + 1);
            }
            continued << marked;
            if (destination != 'T')
                continue;
            // The first line under the headings' rule is never a row of an unnamed group.
            static const QRegularExpression row(QStringLiteral("^\\s*\\d+\\s"));
            for (qsizetype p = 1; p < pages.size(); ++p) {
                const QStringList lines = pages.at(p).split(u'\n');
                const qsizetype rule = lines.indexOf(QRegularExpression(QStringLiteral("^-+ .*")));
                QVERIFY(rule > 0);
                QVERIFY2(!row.match(lines.value(rule + 1)).hasMatch(), qPrintable(pages.at(p)));
            }
        }
        QVERIFY(continued.first().size() > 10);
        QCOMPARE(continued.at(1), continued.first());
        QCOMPARE(continued.at(2), continued.first());
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PageLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagelayout.moc"
