// The painted report page: font, header and footer, paper, decimal alignment, column widths,
// banding and groups, read back from the PDF with poppler's tools (word boxes from
// pdftotext -bbox) or from a page painted into an image.
#include "painttesthelpers.h"
#include "reportpainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;
using engine::Align;
using engine::Cell;

namespace {

// One word from pdftotext's bounding-box output. Only the left, right and top edges are kept,
// because the checks compare where words start and end across a line and which line they sit on.
struct Word
{
    QString text;
    double xMin = 0, yMin = 0, xMax = 0;
};

// The words of a PDF's pages with their boxes, in points from the top left.
QList<QList<Word>> pdfWords(const QString &path)
{
    // Passing "-" as the output file makes pdftotext write its XHTML to standard output, which
    // runTool returns as a string.
    const QString html =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QList<QList<Word>> pages;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    // Splitting on "<page " leaves the document preamble as the first piece. Only real page pieces
    // carry a width attribute, so the preamble is skipped and each page index matches the PDF's
    // page order.
    for (const QString &page : html.split(QStringLiteral("<page "))) {
        if (!page.contains(QStringLiteral("width=")))
            continue;
        QList<Word> words;
        // The captures are the left edge, top edge, right edge and text. The text is kept exactly
        // as it appears between the tags, so callers must look words up in that same form.
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            words << Word{m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble()};
        }
        // A page with no words is still appended, so value(n) keeps meaning the nth page.
        pages << words;
    }
    return pages;
}

// Returns the first word whose text matches exactly, or null if none does. The pointer points into
// the caller's list and stays valid only while that list is alive and unchanged.
const Word *find(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// A right-aligned cell with its third field set. The decimal-alignment and group-total checks use
// it for amounts.
Cell number(const QString &text)
{
    return {text, Align::Right, true};
}

// A left-aligned cell with its third field cleared, used for item names and total labels.
Cell label(const QString &text)
{
    return {text, Align::Left, false};
}

} // namespace

class ReportPageTest final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A null status pointer means no failure message is collected. A null result is the only sign
    // that the target could not be made.
    std::unique_ptr<paint::PaintTarget> pdfTarget(const QString &file, const ReportShape &shape)
    {
        return paint::makePaintTarget(pdfRequest(file, shape), nullptr);
    }

    // Writes the default report for the given shape. It returns false if the target can't be made
    // or its finish reports failure; the page count from paintReport is not used.
    bool writePdf(const QString &file, const ReportShape &shape)
    {
        auto target = pdfTarget(file, shape);
        if (!target)
            return false;
        paintReport(*target, shape);
        return target->finish().ok;
    }

private Q_SLOTS:
    // A skip here skips every test in the class, because all of them read their PDF back with
    // poppler's tools.
    void initTestCase()
    {
        if (!havePoppler())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are needed to read the PDF back");
        QVERIFY(m_dir.isValid());
    }

    // The expected start is the index where the whole part of the number ends. Examples: "12.50"
    // gives 2, the decimal point. "1.234,50" gives 5, the comma, since the last separator counts
    // as the decimal mark. "1,234,567" gives 9, the full length, because a repeated separator must
    // be grouping. "n/a" gives 3. "(1.50)" and "12 %" give 2, ignoring the parenthesis and the
    // percent sign.
    void hangStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<int>("start");
        QTest::newRow("decimals") << QStringLiteral("12.50") << QString() << 2;
        QTest::newRow("grouped decimals") << QStringLiteral("1,234.50") << QString() << 5;
        QTest::newRow("comma decimals") << QStringLiteral("1.234,50") << QString() << 5;
        QTest::newRow("whole number") << QStringLiteral("100") << QString() << 3;
        QTest::newRow("repeated grouping") << QStringLiteral("1,234,567") << QString() << 9;
        QTest::newRow("known grouping") << QStringLiteral("1,234") << QStringLiteral(",") << 5;
        QTest::newRow("negative in parentheses") << QStringLiteral("(1.50)") << QString() << 2;
        QTest::newRow("percent") << QStringLiteral("12.5 %") << QString() << 2;
        QTest::newRow("whole percent") << QStringLiteral("12 %") << QString() << 2;
        QTest::newRow("no digits") << QStringLiteral("n/a") << QString() << 3;
        QTest::newRow("trailing point") << QStringLiteral("12.") << QString() << 2;
    }
    void hangStart()
    {
        QFETCH(QString, text);
        QFETCH(QString, grouping);
        QFETCH(int, start);
        // An empty grouping column becomes a null QChar, which is the "no known grouping" case.
        QCOMPARE(
            paint::ReportPainter::hangStart(text, grouping.isEmpty() ? QChar() : grouping.at(0)),
            start);
    }

    void fontIsProportionalAndEmbedded()
    {
        const QString file = m_dir.filePath(QStringLiteral("font.pdf"));
        ReportShape shape;
        shape.rows = 5;
        QVERIFY(writePdf(file, shape));
        const QString fonts = runTool(QStringLiteral("pdffonts"), {file});
        // Each line pdffonts prints for a DejaVuSans face is kept. Exactly two lines are expected,
        // so any extra face such as a monospace fallback, or a missing bold face, fails the test.
        const QStringList lines = fonts.split(u'\n').filter(QStringLiteral("DejaVuSans"));
        QVERIFY2(lines.size() == 2, qPrintable(fonts)); // regular and bold
        for (const QString &l : lines) {
            QVERIFY2(!l.contains(QStringLiteral("Mono")), qPrintable(fonts));
            QVERIFY2(l.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))),
                     qPrintable(fonts)); // embedded, with a Unicode map
        }
    }

    void footerCountsThePages_data()
    {
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("footers");
        QTest::newRow("whole report")
            << 0 << 0 << QStringList{QStringLiteral("Page 1 of 5"), QStringLiteral("Page 5 of 5")};
        QTest::newRow("from 4") << 4 << 0
                                << QStringList{QStringLiteral("Page 4 of 5"),
                                               QStringLiteral("Page 5 of 5")};
        // The whole report is paginated whatever the range: its count is known.
        QTest::newRow("2 to 3") << 2 << 3
                                << QStringList{QStringLiteral("Page 2 of 5"),
                                               QStringLiteral("Page 3 of 5")};
    }
    // Pages are cut at the form feeds pdftotext writes after each page.
    void footerCountsThePages()
    {
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QStringList, footers);
        const QString file = m_dir.filePath(QStringLiteral("footer.pdf"));
        ReportShape shape;
        shape.beginPage = begin;
        shape.endPage = end;
        QVERIFY(writePdf(file, shape));
        QStringList pages = pdfText(file).split(u'\f');
        pages.removeLast(); // after the last form feed
        // Exactly one "Page " on the first printed page means the footer is the only place that
        // word appears. The rows therefore cannot hide a second page number.
        QCOMPARE(pages.first().count(QStringLiteral("Page ")), 1);
        QVERIFY2(pages.first().contains(footers.first()), qPrintable(pages.first()));
        QVERIFY2(pages.last().contains(footers.last()), qPrintable(pages.last()));
    }

    void headerShowsTitleSubtitleAndRunDate()
    {
        const QString file = m_dir.filePath(QStringLiteral("header.pdf"));
        auto target = pdfTarget(file, ReportShape{});
        QVERIFY(target);
        // Builds the page through the Paginator rather than paintReport, so the title and two
        // subtitle lines are chosen here and must come out in that order, each on its own line.
        engine::Paginator pages(
            reportColumns(), QStringLiteral("Sales"),
            {QStringLiteral("Region West"), QStringLiteral("Run date: 2026-12-13")}, 30, 0, 0,
            *target);
        pages.addRow(reportRow(1));
        pages.finish({});
        QVERIFY(target->finish().ok);
        const QString text = pdfText(file);
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("Sales\\s*\\n\\s*Region West\\s*\\n\\s*Run date: 2026-12-13"))),
                 qPrintable(text));
    }

    void paperOrientationAndMargins_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("marginMm");
        QTest::addColumn<QSizeF>("points");
        QTest::newRow("US locale: Letter") << "en_US"
                                           << "" << false << 15.0 << QSizeF(612, 792);
        QTest::newRow("Canada: Letter") << "fr_CA"
                                        << "" << false << 15.0 << QSizeF(612, 792);
        QTest::newRow("German locale: A4") << "de_DE"
                                           << "" << false << 15.0 << QSizeF(595, 842);
        QTest::newRow("Legal asked") << "de_DE"
                                     << "Legal" << false << 15.0 << QSizeF(612, 1008);
        QTest::newRow("A4 landscape") << "en_US"
                                      << "A4" << true << 30.0 << QSizeF(842, 595);
    }
    // Worked numbers: Letter is 8.5 x 11 inches, which is 612 x 792 points. A 15 mm margin is 15 *
    // 72 / 25.4, about 42.5 points; 30 mm is about 85 points. An empty paper name leaves the
    // choice to the default locale: Letter for en_US and fr_CA, A4 for de_DE.
    void paperOrientationAndMargins()
    {
        QFETCH(QString, locale);
        QFETCH(QString, paper);
        QFETCH(bool, landscape);
        QFETCH(double, marginMm);
        QFETCH(QSizeF, points);
        // The default locale is saved and put back before the first QVERIFY. A failed write
        // therefore cannot leave the changed locale in place for later tests.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString file = m_dir.filePath(QStringLiteral("paper.pdf"));
        ReportShape shape;
        shape.rows = 3;
        shape.page.paper = paper;
        shape.page.landscape = landscape;
        shape.page.marginMm = marginMm;
        const bool written = writePdf(file, shape);
        QLocale::setDefault(before);
        QVERIFY(written);
        const QString size = pdfInfo(file, QStringLiteral("Page size"));
        const auto m = QRegularExpression(QStringLiteral("([\\d.]+) x ([\\d.]+)")).match(size);
        QVERIFY2(m.hasMatch(), qPrintable(size));
        // Both sides are rounded because pdfinfo prints fractional sizes, such as 595.28 for A4
        // width.
        QCOMPARE(qRound(m.captured(1).toDouble()), qRound(points.width()));
        QCOMPARE(qRound(m.captured(2).toDouble()), qRound(points.height()));
        // The title starts at the left margin.
        const QList<Word> words = pdfWords(file).value(0);
        const Word *title = find(words, QStringLiteral("Orders"));
        QVERIFY(title);
        // The tolerance is 1.5 points, since the word box starts at the glyph's ink rather than at
        // the exact pen position.
        QVERIFY2(qAbs(title->xMin - marginMm * 72 / 25.4) < 1.5,
                 qPrintable(QString::number(title->xMin)));
    }

    void numbersLineUpOnTheirDecimalPoint()
    {
        const QString file = m_dir.filePath(QStringLiteral("decimal.pdf"));
        ReportShape shape;
        // Amount is the only numeric column, and its cells are the three values whose ends are
        // compared below.
        shape.columns = {{QStringLiteral("Item"), 10, engine::Total::None},
                         {QStringLiteral("Amount"), 12, engine::Total::Sum}};
        auto target = pdfTarget(file, shape);
        QVERIFY(target);
        target->beginPage(1, QStringLiteral("Decimals"), {});
        target->headings(shape.columns);
        target->row({label(QStringLiteral("a")), number(QStringLiteral("12.25"))});
        target->row({label(QStringLiteral("b")), number(QStringLiteral("7.5"))});
        target->row({label(QStringLiteral("c")), number(QStringLiteral("300"))});
        target->endPage();
        QVERIFY(target->finish().ok);
        const QList<Word> words = pdfWords(file).value(0);
        const Word *a = find(words, QStringLiteral("12.25")),
                   *b = find(words, QStringLiteral("7.5")), *c = find(words, QStringLiteral("300"));
        QVERIFY(a && b && c);
        // Right-aligned they would end together; on the point, each ends by its decimals.
        const double digit = (a->xMax - a->xMin) / 5; // about one glyph
        // With decimal alignment, "7.5" ends one decimal digit before "12.25", and "300" ends two
        // digits and the point before it. Each check allows half a glyph of slack.
        QVERIFY2(b->xMax < a->xMax - digit / 2 && c->xMax < b->xMax - digit / 2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(a->xMax).arg(b->xMax).arg(c->xMax)));
        // The whole parts end in the same place: "12" before ".25", "7" before ".5", "300".
        QVERIFY(qAbs(c->xMax - (a->xMax - 3 * digit)) < digit);
    }

    void columnsSizedFromTheFirstPage()
    {
        // Customer has no given width: the first page (Customer 1..25) sizes it, a longer
        // value further on is cut with an ellipsis.
        const QString file = m_dir.filePath(QStringLiteral("natural.pdf"));
        ReportShape shape;
        // The zero entry is the column with no given width; the 8 and 10 fix the other two.
        shape.givenWidths = {8, 0, 10};
        QVERIFY(writePdf(file, shape));
        const QStringList pages = pdfText(file).split(u'\f');
        QVERIFY2(pages.at(0).contains(QStringLiteral("Customer 25")), qPrintable(pages.at(0)));
        // The fourth page holds rows beyond the first page's longest name, so the cut value shows
        // the ellipsis instead of "Customer 100".
        QVERIFY2(pages.at(3).contains(QStringLiteral("…")), qPrintable(pages.at(3)));
        QVERIFY(!pages.at(3).contains(QStringLiteral("Customer 100")));
        // The column is about as wide as its data: the amounts stand close to the names.
        const QList<Word> first = pdfWords(file).value(0);
        const Word *name = find(first, QStringLiteral("Customer")),
                   *amount = find(first, QStringLiteral("Amount"));
        QVERIFY(name && amount);
        // 150 points is the limit: a column sized from the later, longer values would push Amount
        // further right.
        QVERIFY2(amount->xMin - name->xMin < 150,
                 qPrintable(QString::number(amount->xMin - name->xMin)));
    }

    void groupsInOrder()
    {
        const QString file = m_dir.filePath(QStringLiteral("groups.pdf"));
        ReportShape shape;
        auto target = pdfTarget(file, shape);
        QVERIFY(target);
        target->beginPage(1, QStringLiteral("Grouped"), {QStringLiteral("Run date: 2026-12-13")});
        target->headings(shape.columns);
        // Level 0 is the outer group and level 1 the inner one. Totals are closed innermost first,
        // then the report total, and the regex requires exactly that order in the text.
        target->groupHeader(0, QStringLiteral("Region West"));
        target->groupHeader(1, QStringLiteral("State CA"));
        target->row(reportRow(1));
        target->row(reportRow(2));
        target->groupTotals(1, QStringLiteral("Total CA"), {{}, {}, number(QStringLiteral("30"))});
        target->groupTotals(0, QStringLiteral("Total West"),
                            {{}, {}, number(QStringLiteral("30"))});
        target->totals({label(QStringLiteral("Total")), {}, number(QStringLiteral("30"))});
        target->endPage();
        QVERIFY(target->finish().ok);
        const QString text = pdfText(file);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral(
                     "Region West\\s*\\n\\s*State CA\\s*\\n\\s*R00001.*\\n\\s*R00002.*\\n\\s*"
                     "Total CA\\s+30\\s*\\n\\s*Total West\\s+30\\s*\\n\\s*Total\\s+30"))),
                 qPrintable(text));
        // The inner group stands indented under the outer one.
        const QList<Word> words = pdfWords(file).value(0);
        const Word *outer = find(words, QStringLiteral("Region")),
                   *inner = find(words, QStringLiteral("State"));
        QVERIFY(outer && inner);
        // More than 5 points to the right counts as indented; this is a margin above word-box
        // jitter, not an exact indent size.
        QVERIFY(inner->xMin > outer->xMin + 5);
    }

    void cancelWhilePainting()
    {
        // The pages are painted once the rows are in; the run can still stop between pages.
        const QString file = m_dir.filePath(QStringLiteral("cancelled.pdf"));
        auto target = pdfTarget(file, ReportShape{});
        QVERIFY(target);
        // All five pages are recorded before render is called, so the cancel can only happen
        // during painting.
        QCOMPARE(paintReport(*target, ReportShape{}), 5);
        int asked = 0;
        // The callback returns true on its first two calls and false on the third. That third call
        // is where render stops with code 'C'; the test expects no fourth call.
        const paint::PaintStatus status = target->render([&asked] { return ++asked <= 2; });
        QCOMPARE(status.ok, false);
        QCOMPARE(status.code, 'C');
        QCOMPARE(asked, 3);
        // After a cancelled render, finish keeps reporting the cancel rather than writing the
        // file, and nothing is left on disk.
        QCOMPARE(target->finish().code, 'C');
        QVERIFY(!QFile::exists(file));
    }

    void banding_data()
    {
        QTest::addColumn<bool>("banding");
        QTest::newRow("plain") << false;
        QTest::newRow("banded") << true;
    }
    void banding()
    {
        QFETCH(bool, banding);
        paint::PageInput in;
        in.columns = reportColumns();
        in.linesPerPage = 30;
        in.page.banding = banding;
        // The geometry is computed straight from the input, without a paint target. This lets a
        // single recorded page be drawn into an image.
        const paint::PageGeometry g = paint::PageGeometry::compute(in);
        paint::RecordedPage page;
        page.number = 1;
        page.title = QStringLiteral("Banded");
        page.headings = true;
        for (int i = 1; i <= 4; ++i)
            page.lines << paint::PageLine{paint::PageLine::Row, 0, {}, reportRow(i)};
        // 1/10 of a point per pixel: the page's real size at 72 dpi, drawn at 7.2 pixels/unit.
        QImage image(qCeil(g.width / 5) + 1, qCeil(g.height / 5) + 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(0.2, 0.2);
        paint::ReportPainter painter(g, in.columns);
        paint::paintRecordedPage(p, painter, page, 1);
        p.end();
        // Rows start under the title, the blank line, the headings and their rule (line 4);
        // the second and fourth rows are banded. Sample the right end of the first column,
        // where no text stands.
        auto background = [&](int line) {
            // Taking a tenth of the way into the line, and dividing by 5 to match the scale, lands
            // inside the row's band rather than on its border.
            const double y = (line + 0.1) * g.lineHeight / 5;
            // A quarter character before the second column starts is the right end of the first
            // column, where only the background shows.
            const double x = (g.columnX.at(1) - g.charWidth / 4) / 5;
            return image.pixelColor(int(x), int(y));
        };
        QCOMPARE(background(4), QColor(Qt::white));
        QCOMPARE(background(5) != QColor(Qt::white), banding);
        QCOMPARE(background(6), QColor(Qt::white));
        QCOMPARE(background(7) != QColor(Qt::white), banding);
    }
};

int main(int argc, char **argv)
{
    // A QGuiApplication is needed because the tests paint text with QPainter, which requires a GUI
    // application for fonts.
    QGuiApplication app(argc, argv);
    ReportPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportpage.moc"
