// The print-to-file destination (" "): PDF files painted from the paginated report and read
// back with pdftotext and pdfinfo. Runs under a QGuiApplication, as orvanta-run does.
#include "painttesthelpers.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;

// Each slot writes its PDF under m_dir, a temporary folder owned by the test object, so the files
// from every slot go away together when the object is destroyed.
class PdfOutputTest final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Paints the report into a PDF; the pages emitted, or -1 when the target failed.
    int writePdf(const QString &file, const ReportShape &shape,
                 paint::PaintStatus *finish = nullptr)
    {
        // status gets the reason when makePaintTarget refuses the request, but it is dropped here
        // because callers only need the -1.
        paint::PaintStatus status;
        auto target = paint::makePaintTarget(pdfRequest(file, shape), &status);
        if (!target)
            return -1;
        // The rows go into the target before finish, and finish is what completes the file; the
        // count returned is the Paginator's, not the PDF's.
        const int emitted = paintReport(*target, shape);
        const paint::PaintStatus done = target->finish();
        // The finish status is copied out even on failure, so a caller can show its message; the
        // return value alone turns every failure into -1.
        if (finish)
            *finish = done;
        return done.ok ? emitted : -1;
    }

    // pdftotext ends each page with a form feed, so splitting on it leaves an empty piece after
    // the last page; dropping that piece makes five pages give five entries, not six.
    static QStringList pages(const QString &text)
    {
        QStringList p = text.split(u'\f');
        if (!p.isEmpty() && p.last().trimmed().isEmpty())
            p.removeLast();
        return p;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without the poppler tools nothing can be read back, so the whole class is skipped
        // instead of each slot failing.
        if (!havePoppler())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are needed to read the PDF back");
        QVERIFY(m_dir.isValid());
    }

    void holdsTitleHeadingsRowsAndTotals()
    {
        const QString file = path(QStringLiteral("orders.pdf"));
        ReportShape shape; // 100 rows, 25 per page: 4 full pages, the totals on a fifth
        // writePdf returns the Paginator's page count and pdfPages returns the file's, so
        // comparing both to 5 checks that every emitted page reached the PDF.
        QCOMPARE(writePdf(file, shape), 5);
        QCOMPARE(pdfPages(file), 5);
        // The request's documentName is the title, and the PDF's Title field must carry it.
        QCOMPARE(pdfInfo(file, QStringLiteral("Title")), shape.title);
        const QStringList p = pages(pdfText(file));
        QCOMPARE(p.size(), 5);
        // Every page repeats the header: the title, its one-based page number, the run line given
        // to the Paginator, and the column headings.
        for (int i = 0; i < p.size(); ++i) {
            QVERIFY2(p.at(i).contains(shape.title), qPrintable(p.at(i)));
            QVERIFY(p.at(i).contains(QStringLiteral("Page %1").arg(i + 1)));
            QVERIFY(p.at(i).contains(QStringLiteral("Run on 2026-12-13")));
            QVERIFY(p.at(i).contains(
                QRegularExpression(QStringLiteral("Order\\s+Customer\\s+Amount"))));
        }
        // The \n at the end of the pattern makes 10 the last text on row 1's line, so the amount
        // is the right-most column.
        QVERIFY(
            p.at(0).contains(QRegularExpression(QStringLiteral("R00001\\s+Customer 1\\s+10\\n"))));
        QVERIFY(p.at(0).contains(QStringLiteral("R00025")));
        QVERIFY(!p.at(0).contains(QStringLiteral("R00026")));
        QVERIFY(p.at(1).contains(QStringLiteral("R00026")));
        QVERIFY2(
            p.at(3).contains(QRegularExpression(QStringLiteral("R00100\\s+Customer 100\\s+1000"))),
            qPrintable(p.at(3)));
        // 50500 is the sum of the amounts 10 + 20 + ... + 1000, that is 10 × 5050; no R00 prefix
        // on that page means the totals page holds no row.
        QVERIFY(p.at(4).contains(QStringLiteral("50500")));
        QVERIFY(!p.at(4).contains(QStringLiteral("R00")));
    }

    void numbersAlignRight()
    {
        const QString file = path(QStringLiteral("align.pdf"));
        ReportShape shape;
        // Twenty rows fit on one page, so the three rows checked below share a single page and
        // layout.
        shape.rows = 20;
        QCOMPARE(writePdf(file, shape), 1);
        const QStringList lines = pdfText(file).split(u'\n');
        QList<qsizetype> ends;
        // line is taken by value so it can be chopped without touching the list.
        for (QString line : lines) {
            if (!line.contains(QStringLiteral("R00001")) &&
                !line.contains(QStringLiteral("R00010")) &&
                !line.contains(QStringLiteral("R00020")))
                continue;
            // Trailing spaces are chopped so that the length ends at the last character of the
            // amount, which is the right edge being compared.
            while (line.endsWith(u' '))
                line.chop(1);
            ends << line.size(); // the amount is the last column
        }
        // "10", "100" and "200": each ends in the same text column.
        QCOMPARE(ends.size(), 3);
        QCOMPARE(ends.at(0), ends.at(1));
        QCOMPARE(ends.at(1), ends.at(2));
    }

    void pageRange_data()
    {
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("expected"); // page numbers in the file
        QTest::addColumn<QString>("firstRow");
        // R00026 is the first row after page 1's 25 rows.
        QTest::newRow("2 to 3") << 2 << 3 << QList<int>{2, 3} << QStringLiteral("R00026");
        // A begin of 4 with end 0 runs to the last page, and it starts at R00076 because pages 1
        // to 3 hold rows 1 to 75.
        QTest::newRow("from 4, open end") << 4 << 0 << QList<int>{4, 5} << QStringLiteral("R00076");
        QTest::newRow("up to 1") << 0 << 1 << QList<int>{1} << QStringLiteral("R00001");
        QTest::newRow("-1 is unbounded")
            << -1 << -1 << QList<int>{1, 2, 3, 4, 5} << QStringLiteral("R00001");
        // An end before the begin, and a range past the five pages, both select nothing, so
        // writePdf must return 0.
        QTest::newRow("inverted") << 3 << 2 << QList<int>{} << QString();
        QTest::newRow("beyond the report") << 9 << 12 << QList<int>{} << QString();
    }
    void pageRange()
    {
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QList<int>, expected);
        QFETCH(QString, firstRow);
        const QString file = path(QStringLiteral("range.pdf"));
        ReportShape shape;
        shape.beginPage = begin;
        shape.endPage = end;
        QCOMPARE(writePdf(file, shape), int(expected.size()));
        const QString text = pdfText(file);
        if (expected.isEmpty()) {
            // Nothing in the range: a valid file with one blank page.
            QCOMPARE(pdfPages(file), 1);
            QVERIFY(text.trimmed().isEmpty());
            return;
        }
        QCOMPARE(pdfPages(file), int(expected.size()));
        const QStringList p = pages(text);
        // Page numbers stay those of the whole report: the first page of "2 to 3" is labelled Page
        // 2, not Page 1.
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(p.at(i).contains(QStringLiteral("Page %1").arg(expected.at(i))),
                     qPrintable(p.at(i)));
        QVERIFY(p.at(0).contains(firstRow));
    }

    void wideReportTurnsTheFontAndThePage_data()
    {
        QTest::addColumn<int>("columnCount");
        QTest::addColumn<bool>("askLandscape");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("3 narrow columns") << 3 << false << false;
        QTest::newRow("3 columns, landscape asked") << 3 << true << true;
        // The proportional font fits 14 columns of 13 on a portrait page at 7 points.
        QTest::newRow("20 columns of 13") << 20 << false << true;
    }
    void wideReportTurnsTheFontAndThePage()
    {
        QFETCH(int, columnCount);
        QFETCH(bool, askLandscape);
        QFETCH(bool, landscape);
        ReportShape shape;
        shape.page.landscape = askLandscape;
        shape.rows = 10;
        // The loop starts after the three default columns, adding Col3, Col4 and so on, each 13
        // wide, until there are columnCount columns; for 3 it adds none.
        for (int i = shape.columns.size(); i < columnCount; ++i)
            shape.columns << engine::LayoutColumn{QStringLiteral("Col%1").arg(i), 13,
                                                  engine::Total::None};
        if (columnCount == 3)
            shape.columns.resize(3);
        const QString file = path(QStringLiteral("wide.pdf"));
        QCOMPARE(writePdf(file, shape), 1);
        // pdfinfo reports the size as width x height; the first number being larger than the
        // second is what counts as landscape.
        const QString size = pdfInfo(file, QStringLiteral("Page size"));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("([\\d.]+) x ([\\d.]+)")).match(size);
        QVERIFY2(m.hasMatch(), qPrintable(size));
        QCOMPARE(m.captured(1).toDouble() > m.captured(2).toDouble(), landscape);
        // Every heading is on the page, the last one included: nothing ran off its edge.
        const QString text = pdfText(file);
        // For 20 columns the last heading is Col19, and for 3 it is Amount.
        QVERIFY2(text.contains(shape.columns.last().heading), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Customer 10")));
    }

    void cellsTooWideAreCutOrHashed()
    {
        ReportShape shape;
        shape.rows = 3;
        // Cust is four wide, so its heading fits exactly while "Customer 3" does not; A is one
        // wide, so no amount of two digits fits.
        shape.columns = {{QStringLiteral("Order"), 8, engine::Total::None},
                         {QStringLiteral("Cust"), 4, engine::Total::None},
                         {QStringLiteral("A"), 1, engine::Total::Sum}};
        const QString file = path(QStringLiteral("narrow.pdf"));
        QCOMPARE(writePdf(file, shape), 1);
        const QString text = pdfText(file);
        // "Customer 3" cut with an ellipsis, 30 (too wide) shown as #; headings are whole.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Order\\s+Cust\\s+A\\n"))),
                 qPrintable(text));
        // Row 3's customer must end in an ellipsis after its first letters, and its amount 30 must
        // appear as a single #.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("R00003\\s+Cu\\S*…\\s+#\\n"))),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Customer 3")));
        QVERIFY(!text.contains(QStringLiteral("30")));
    }

    void textBeyondLatin1()
    {
        ReportShape shape;
        shape.rows = 2;
        // The en dash and the Greek letter lie outside Latin-1, and the accented e is inside it,
        // so both kinds of character must survive into the PDF text.
        shape.title = QStringLiteral("Ventes été – Ωmega");
        const QString file = path(QStringLiteral("unicode.pdf"));
        QCOMPARE(writePdf(file, shape), 1);
        QVERIFY(pdfText(file).contains(shape.title));
    }

    void abortLeavesNoFileAndKeepsTheOldOne()
    {
        // kept.pdf is seeded with text that is not a PDF, so any overwrite or truncation would
        // show in its content.
        const QString file = path(QStringLiteral("kept.pdf"));
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("previous run");
        }
        paint::PaintRequest req;
        req.outputFile = file;
        req.columns = reportColumns();
        {
            auto target = paint::makePaintTarget(req, nullptr);
            QVERIFY(target);
            paintReport(*target, ReportShape{});
            // abort ends the job without finish, and the old file must be left exactly as it was.
            target->abort();
        }
        {
            // This second target is neither finished nor aborted; leaving the scope destroys it,
            // which must also keep the old file.
            auto target = paint::makePaintTarget(req, nullptr);
            QVERIFY(target);
            paintReport(*target, ReportShape{}); // destroyed unfinished
        }
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("previous run"));
        // No temporary file stays beside it.
        const QStringList left =
            QDir(m_dir.path()).entryList({QStringLiteral("kept*")}, QDir::Files | QDir::Hidden);
        // QDir::Hidden also lists dot-files, so a hidden temporary file whose name starts with
        // kept would show up here too.
        QCOMPARE(left, QStringList{QStringLiteral("kept.pdf")});
    }

    void finishedFileReplacesTheOldOneWithNothingBeside()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        // This copies the kept.pdf left by abortLeavesNoFileAndKeepsTheOldOne, which QtTest runs
        // first because slots run in declaration order; if nothing is copied, the slot still
        // checks a fresh write.
        QFile::copy(path(QStringLiteral("kept.pdf")), file);
        QCOMPARE(writePdf(file, ReportShape{}), 5);
        QCOMPARE(pdfPages(file), 5);
        // Only report.pdf may remain in the folder, with no temporary left beside the replaced
        // file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("report.pdf")});
    }

    void unwritablePlacesFailWithThePath_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent-orvanta/out.pdf");
        QTest::newRow("empty name") << QString();
        QTest::newRow("a folder") << QDir::tempPath();
    }
    void unwritablePlacesFailWithThePath()
    {
        QFETCH(QString, file);
        paint::PaintRequest req;
        req.outputFile = file;
        req.columns = reportColumns();
        paint::PaintStatus status;
        QVERIFY(!paint::makePaintTarget(req, &status));
        QVERIFY(!status.ok);
        QCOMPARE(status.code, 'R');
        // An empty string is contained in any message, so for the empty name the check asks only
        // that some message exists.
        QVERIFY2(file.isEmpty() ? !status.message.isEmpty() : status.message.contains(file),
                 qPrintable(status.message));
    }

    // main makes a QGuiApplication rather than a QApplication, so the preview window cannot be
    // built and the request is refused with code C.
    void previewNeedsAWidgetApplication()
    {
        paint::PaintRequest req;
        req.destination = 'D';
        req.columns = reportColumns();
        paint::PaintStatus status;
        QVERIFY(!paint::makePaintTarget(req, &status));
        QCOMPARE(status.code, 'C');
        QVERIFY2(status.message.contains(QStringLiteral("window")), qPrintable(status.message));
    }
};

int main(int argc, char **argv)
{
    // QTEST_GUILESS_MAIN would give a plain QCoreApplication, under which every printed
    // destination fails, as tst_paintnogui checks; so main builds the QGuiApplication itself.
    QGuiApplication app(argc, argv);
    PdfOutputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdfoutput.moc"
