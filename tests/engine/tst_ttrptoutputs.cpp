// Every destination of the runtime library end to end, through its exported routines, in
// a QGuiApplication without widgets (as orvanta-run runs it): the files read back by the
// tests' own readers of each format (pdftotext for PDF), the printer through CUPS when a
// queue is there, and what needs a window failing with code "C".
#include "dbfreader.h"
#include "rtfreader.h"
#include "ttrptfixture.h"
#include "wksreader.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

using orv::test::readAll;

namespace {

// Runs a program and returns its standard output as UTF-8, or an empty string when it does not
// finish within 60 s, including when it never starts. Standard error and the exit code are
// ignored.
QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &path)
{
    // -layout keeps each row's columns on one line. "-" sends the text to standard output, with
    // pages separated by form feeds that the tests split on.
    return tool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

int pdfPages(const QString &path)
{
    // MultilineOption lets ^ match at every line start of pdfinfo's output. With "Pages: 2" the
    // capture is "2".
    const auto m =
        QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption)
            .match(tool(QStringLiteral("pdfinfo"), {path}));
    // -1 when no Pages line is found, for example when pdfinfo is missing or timed out.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// DBF field values are padded to a fixed width; this strips the padding and decodes UTF-8.
QString trimmed(const QByteArray &field)
{
    return QString::fromUtf8(field).trimmed();
}

} // namespace

// All slots share one runtime instance, one scratch folder and the QGuiApplication made in main.
// Destinations that need a window therefore cannot open one.
class TtrptOutputsTest final : public QObject
{
    Q_OBJECT

private:
    orv::test::Ttrpt api;
    QTemporaryDir dir;
    QString library;

    QString path(const QString &name) const { return dir.filePath(name); }
    int32_t open(const QString &report)
    {
        // On a failed open, error(0) holds the error that is tied to no handle. It is logged and 0
        // is returned, which later calls and checks then meet.
        const int32_t h = api.open(library, report);
        if (!h)
            qWarning() << api.error(0).message;
        return h;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // main builds a QGuiApplication, so running this class under another application type
        // fails here.
        QVERIFY(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = path(QStringLiteral("reports.toml"));
        api.initRuntimeInstance();
        // Set after initRuntimeInstance but before any run. Every "Run date" check and the
        // reproducibility test rely on this fixed date.
        qputenv("SOURCE_DATE_EPOCH", "1767225600"); // 2026-01-01
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    // 25 orders; a page range is set and must not matter to data destinations.
    void dataDestinationsHoldEveryRow_data()
    {
        QTest::addColumn<char>("destination");
        // The destination letters passed to run: X for DBF, W for worksheet, M for merge document.
        QTest::newRow("dbf") << 'X';
        QTest::newRow("worksheet") << 'W';
        QTest::newRow("merge document") << 'M';
    }
    void dataDestinationsHoldEveryRow()
    {
        QFETCH(char, destination);
        const int32_t h = open(QStringLiteral("Orders"));
        // Pages 2 to 2 are chosen, yet all 25 rows must still appear, since data destinations
        // ignore the page range.
        api.setBeginPage(h, 2);
        api.setEndPage(h, 2);
        // The destination letter becomes the suffix, e.g. orders.X, so each data row writes its
        // own file.
        const QString file = path(QStringLiteral("orders.%1").arg(QLatin1Char(destination)));
        const auto r = api.run(h, destination, file);
        QVERIFY2(r.ok, qPrintable(r.message));
        api.endReport(h);

        QStringList header;
        QStringList orderNumbers;
        QStringList customers;
        // Each branch fills the same three lists from its own reader, so the checks after the
        // switch apply to every format.
        switch (destination) {
        case 'X': {
            const auto t = orv::test::readDbf(file);
            QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
            for (const auto &f : t.fields)
                header << QString::fromLatin1(f.name);
            for (const auto &rec : t.records) {
                orderNumbers << trimmed(rec.at(0));
                customers << trimmed(rec.at(1));
            }
            // ORDERNO is numeric as well.
            QCOMPARE(t.fields.at(0).type, 'N');
            QCOMPARE(t.fields.at(3).type, 'N'); // AMT, with its decimals
            QCOMPARE(t.fields.at(3).decimals, 1);
            break;
        }
        case 'W': {
            const auto s = orv::test::readWks(file);
            QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
            for (int c = 0; c < 5; ++c)
                header << QString::fromUtf8(s.cell(c, 0) ? s.cell(c, 0)->text : QByteArray("?"));
            // Rows are read until column 0 has no cell. For a number cell holding 101,
            // QString::number gives "101", which matches the other formats.
            for (int row = 1; s.cell(0, row); ++row) {
                const auto *number = s.cell(0, row);
                QVERIFY(number->kind != orv::test::WksCell::Label); // numbers stay numbers
                orderNumbers << QString::number(number->number);
                customers << QString::fromUtf8(s.cell(1, row)->text);
            }
            break;
        }
        case 'M': {
            const auto doc = orv::test::readRtf(readAll(file));
            QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
            // The first table row is the header; the rest are records.
            const auto rows = doc.rows();
            QVERIFY(!rows.isEmpty());
            header = rows.first().cells;
            for (qsizetype i = 1; i < rows.size(); ++i) {
                orderNumbers << rows.at(i).cells.at(0);
                customers << rows.at(i).cells.at(1);
            }
            break;
        }
        }
        QCOMPARE(header.first(), QStringLiteral("ORDERNO"));
        // Only the prefix is checked, so each format may spell the customer column its own way.
        QVERIFY2(header.at(1).startsWith(QStringLiteral("CUST")), qPrintable(header.join(u',')));
        QCOMPARE(orderNumbers.size(), 25);
        QCOMPARE(orderNumbers.first(), QStringLiteral("101"));
        QCOMPARE(orderNumbers.last(), QStringLiteral("125"));
        QVERIFY(customers.contains(QStringLiteral("Épsilon Straße")));
        // A value with embedded double quotes must survive each format's quoting.
        QVERIFY(customers.contains(QStringLiteral("Gamma \"G\"")));
    }

    void dbfFieldTypesFollowTheDeclaredTypes()
    {
        const int32_t h = open(QStringLiteral("Typed"));
        const QString file = path(QStringLiteral("typed.dbf"));
        const auto r = api.run(h, 'X', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        api.endReport(h);
        const auto t = orv::test::readDbf(file);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QString types;
        QStringList names;
        for (const auto &f : t.fields) {
            types += QLatin1Char(f.type);
            names << QString::fromLatin1(f.name);
        }
        // INTEGER, VARCHAR, NUMERIC, DATE, BOOLEAN, DATETIME (text: a D field has no time),
        // and an expression typed by its values.
        QCOMPARE(types, QStringLiteral("NCNDLCN"));
        // The seventh field is the expression, named TENFOLD.
        QCOMPARE(names.last(), QStringLiteral("TENFOLD"));
        QCOMPARE(t.records.size(), 3);
        const auto &first = t.records.at(0);
        QCOMPARE(trimmed(first.at(2)), QStringLiteral("1.5"));
        QCOMPARE(first.at(3), QByteArray("20250131"));
        QCOMPARE(first.at(4), QByteArray("T"));
        QCOMPARE(trimmed(first.at(5)), QStringLiteral("2025-01-31 10:00:00"));
        QCOMPARE(trimmed(first.at(6)), QStringLiteral("10"));
        QCOMPARE(t.records.at(1).at(4), QByteArray("F"));
        const auto &nulls = t.records.at(2);
        // The third record holds nulls: an empty C field, blank D field, and "?" in the L field,
        // which is dBASE's unknown logical value.
        QCOMPARE(trimmed(nulls.at(1)), QString());
        QCOMPARE(nulls.at(3).trimmed(), QByteArray());
        QCOMPARE(nulls.at(4), QByteArray("?"));
    }

    void rtfReportKeepsThePages()
    {
        const int32_t h = open(QStringLiteral("Orders"));
        const QString file = path(QStringLiteral("orders.rtf"));
        // Pages 2 to 3 give two pages and therefore one page break.
        api.setBeginPage(h, 2);
        api.setEndPage(h, 3);
        auto r = api.run(h, 'R', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.pages, 2);
        auto doc = orv::test::readRtf(readAll(file));
        QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
        QCOMPARE(doc.pageBreaks(), 1);
        QStringList paragraphs;
        // Only paragraph blocks are collected; their first cell holds the paragraph text.
        for (const auto &b : doc.blocks) {
            if (b.kind == orv::test::RtfBlock::Paragraph)
                paragraphs << b.cells.value(0);
        }
        const QString text = paragraphs.join(u'\n');
        QVERIFY2(text.contains(QStringLiteral("Orders over 0 (all)")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Page 2")) && text.contains(QStringLiteral("Page 3")));
        // Page 1's header text must not appear, which shows the range was applied.
        QVERIFY(!text.contains(QStringLiteral("Page 1")));
        // 5 rows a page: a heading row and five rows on each of the two pages.
        const auto rows = doc.rows();
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.at(0).cells.at(0), QStringLiteral("Order"));
        // At five rows a page, page 1 holds 101 to 105, so page 2 opens with 106. Its ORDERNO cell
        // is right-aligned.
        QCOMPARE(rows.at(1).cells.at(0), QStringLiteral("106"));
        QCOMPARE(rows.at(1).alignments.at(0), 'r');

        // The whole report ends with the totals, bold.
        api.setBeginPage(h, 0);
        api.setEndPage(h, 0);
        r = api.run(h, 'R', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        doc = orv::test::readRtf(readAll(file));
        // One break between each pair of pages, so breaks equal pages minus one.
        QCOMPARE(doc.pageBreaks(), r.pages - 1);
        const auto last = doc.rows().last();
        QVERIFY(last.bold);
        // The last row is the bold totals row, which carries the amount total 3412.5.
        QVERIFY2(last.cells.contains(QStringLiteral("3412.5")), qPrintable(last.cells.join(u'|')));
        api.endReport(h);
    }

    void pdfFileReadsBack()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const int32_t h = open(QStringLiteral("Orders"));
        const QString file = path(QStringLiteral("orders.pdf"));
        api.setBeginPage(h, 2);
        api.setEndPage(h, 3);
        // ' ' as the destination with a file name writes a PDF.
        auto r = api.run(h, ' ', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.pages, 2);
        QCOMPARE(pdfPages(file), 2);
        // After the split, pages.at(0) is the report's page 2 and pages.at(1) is page 3.
        const QStringList pages = pdfText(file).split(u'\f');
        QVERIFY2(pages.at(0).contains(QStringLiteral("Orders over 0 (all)")),
                 qPrintable(pages.at(0)));
        QVERIFY(pages.at(0).contains(QStringLiteral("Page 2")));
        QVERIFY(pages.at(1).contains(QStringLiteral("Page 3")));
        QVERIFY(pages.at(0).contains(QStringLiteral("Run date: 2026-01-01")));
        QVERIFY(pages.at(0).contains(QStringLiteral("106")));
        // 101 is on page 1, which the range left out.
        QVERIFY(!pages.join(QString()).contains(QStringLiteral("101")));

        api.setBeginPage(h, 0);
        api.setEndPage(h, 0);
        r = api.run(h, ' ', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(pdfPages(file), r.pages);
        QVERIFY(pdfText(file).contains(QStringLiteral("3412.5"))); // the totals
        // Nothing else is left beside the file.
        QCOMPARE(QDir(dir.path())
                     .entryList({QStringLiteral("*orders.pdf*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("orders.pdf")});
        api.endReport(h);
    }

    // SOURCE_DATE_EPOCH fixes every date a file records: two runs a second apart give the
    // same bytes, dated the epoch's day.
    void filesAreReproducible_data()
    {
        QTest::addColumn<char>("destination");
        QTest::addColumn<QByteArray>("dated");
        QTest::newRow("pdf") << ' ' << QByteArray("/CreationDate (D:20260101000000");
        QTest::newRow("dbf") << 'X' << QByteArray("\x03\x7e\x01\x01", 4); // 2026-01-01
    }
    void filesAreReproducible()
    {
        QFETCH(char, destination);
        QFETCH(QByteArray, dated);
        QByteArray first;
        // Two runs of the same report to different files. The second waits 1.1 s so the wall clock
        // has moved a full second; equal bytes then show no clock time reached the file.
        for (int run = 0; run < 2; ++run) {
            if (run)
                QTest::qWait(1100);
            const int32_t h = open(QStringLiteral("Orders"));
            const QString file = path(QStringLiteral("again%1.out").arg(run));
            const auto r = api.run(h, destination, file);
            QVERIFY2(r.ok, qPrintable(r.message));
            api.endReport(h);
            const QByteArray bytes = readAll(file);
            // On failure the first 200 bytes are printed as hex.
            QVERIFY2(bytes.contains(dated), bytes.left(200).toHex(' ').constData());
            if (run)
                QVERIFY(bytes == first);
            first = bytes;
        }
    }

    // The report's page keys reach the painted page: the subtitle with its parameter, the
    // paper and the orientation; text pages show the subtitle too.
    void pageKeysReachThePage()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const int32_t h = open(QStringLiteral("Orders Page"));
        // 0 means the parameter was set.
        QCOMPARE(api.setUserParam(h, "Who", "West"), 0);
        const QString file = path(QStringLiteral("paged.pdf"));
        auto r = api.run(h, ' ', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        const QString text = pdfText(file);
        // The \s* around each newline absorbs the padding -layout adds. The subtitle must show
        // West in place of the parameter while "@Nobody" stays as written, followed by the run
        // date from SOURCE_DATE_EPOCH.
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("Orders for West\\s*\\n\\s*Amounts of West, @Nobody "
                                    "stays\\s*\\n\\s*Run date: 2026-01-01"))),
                 qPrintable(text));
        // The total in "Page 1 of N" must equal the page count the run returned.
        QVERIFY(text.contains(QStringLiteral("Page 1 of %1").arg(r.pages)));
        const QString info = tool(QStringLiteral("pdfinfo"), {file});
        // 1008 x 612 pt is 14 x 8.5 in at 72 pt per inch.
        QVERIFY2(info.contains(QStringLiteral("1008 x 612 pts")),
                 qPrintable(info)); // Legal, turned
        const QString txt = path(QStringLiteral("paged.txt"));
        // The same handle rerun to a text file, whose pages must carry the subtitle too.
        r = api.run(h, 'T', txt);
        QVERIFY2(r.ok, qPrintable(r.message));
        QFile f(txt);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll())
                    .contains(QStringLiteral("Amounts of West, @Nobody stays")));
        api.endReport(h);
    }

    // The program ends the report while it runs (its Cancel): code "C", and neither the
    // file nor a temporary or spool file beside it is left.
    void cancelLeavesNothing_data()
    {
        QTest::addColumn<char>("destination");
        // The row names are the quoted letters, e.g. 'X', so the blank destination still gets a
        // visible name.
        for (const char d : {'X', 'W', 'M', 'R', ' '})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1Char(d)))) << d;
    }
    void cancelLeavesNothing()
    {
        QFETCH(char, destination);
        // The folder is numbered by the letter's code, e.g. 'X' gives cancel-88 and ' ' gives
        // cancel-32, so each row checks an empty folder of its own.
        const QString folder = path(QStringLiteral("cancel-%1").arg(int(destination)));
        QVERIFY(QDir().mkpath(folder));
        const int32_t h = open(QStringLiteral("Big"));
        // The zero-time timer fires only once run spins the event loop, so endReport arrives while
        // the report is being produced.
        QTimer::singleShot(0, this, [&] { api.endReport(h); });
        const auto r = api.run(h, destination, QDir(folder).filePath(QStringLiteral("big.out")));
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.code, QByteArray("C"));
        // Hidden files are listed too, so no temporary or spool file may remain.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void whatNeedsAWindowFailsWithC_data()
    {
        QTest::addColumn<char>("destination");
        QTest::addColumn<int>("usage");
        // Preview and the asked destination need a window. So does ' ' once filter usage '?' asks
        // for the query at run time.
        QTest::newRow("preview") << 'D' << int('S');
        QTest::newRow("destination asked") << '?' << int('S');
        QTest::newRow("query asked") << ' ' << int('?');
    }
    void whatNeedsAWindowFailsWithC()
    {
        QFETCH(char, destination);
        QFETCH(int, usage);
        const int32_t h = open(QStringLiteral("Customers"));
        api.setFilterUsage(h, usage);
        const QString file = path(QStringLiteral("never.pdf"));
        const auto r = api.run(h, destination, file);
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.code, QByteArray("C"));
        QVERIFY2(r.message.contains(QStringLiteral("window")) ||
                     r.message.contains(QStringLiteral("dialog")),
                 qPrintable(r.message));
        // No output file may exist after such a failure.
        QVERIFY(!QFile::exists(file));
        api.endReport(h);
    }

    // The printer path through the CUPS PDF queue of .ci/run; skipped without it unless
    // ORVANTA_REQUIRE_CUPS=1.
    void printerThroughCups()
    {
        // Both the queue and its output folder can be overridden by environment, with these
        // defaults.
        QString printer = qEnvironmentVariable("ORVANTA_CUPS_PRINTER");
        if (printer.isEmpty())
            printer = QStringLiteral("OrvantaPDF");
        QString spool = qEnvironmentVariable("ORVANTA_CUPS_PDF_DIR");
        if (spool.isEmpty())
            spool = QStringLiteral("/var/spool/cups-pdf/orvanta");
        const bool required = qEnvironmentVariable("ORVANTA_REQUIRE_CUPS") == QLatin1String("1");
        const QString lpstat = tool(QStringLiteral("lpstat"), {QStringLiteral("-p"), printer});
        // Without the queue, its folder or pdftotext, the slot is skipped, unless
        // ORVANTA_REQUIRE_CUPS=1 turns the skip into a failure.
        if (!lpstat.contains(printer) || !QFileInfo(spool).isDir() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            if (required)
                QFAIL(qPrintable(
                    QStringLiteral(
                        "ORVANTA_REQUIRE_CUPS=1 but the queue %1 or its folder %2 is missing")
                        .arg(printer, spool)));
            QSKIP("no CUPS PDF queue here");
        }
        const QStringList before = QDir(spool).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        // The token carries this process's id and is passed as the Who parameter, so the job's PDF
        // can be told apart from other files in the folder.
        const QString token = QStringLiteral("job%1").arg(QCoreApplication::applicationPid());
        const int32_t h = open(QStringLiteral("Orders"));
        api.setUserParam(h, "Who", token.toUtf8().constData());
        api.setPrinter(h, printer.toUtf8().constData());
        // Two copies of page 3 alone, so the queue's file should hold two pages, each showing
        // "Page 3".
        api.setCopies(h, 2);
        api.setBeginPage(h, 3);
        api.setEndPage(h, 3);
        // P prints to the named printer, so no file name is given.
        const auto r = api.run(h, 'P', QString());
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.pages, 1);
        api.endReport(h);

        // The queue writes the job, both copies, into a new file of its folder.
        QString found;
        QDeadlineTimer deadline(60000);
        // The folder is polled every 300 ms for up to 60 s. Files listed before the run are
        // ignored.
        while (found.isEmpty() && !deadline.hasExpired()) {
            for (const QString &f : QDir(spool).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
                if (!before.contains(f) && pdfText(QDir(spool).filePath(f)).contains(token))
                    found = QDir(spool).filePath(f);
            }
            if (found.isEmpty())
                QThread::msleep(300);
        }
        QVERIFY2(!found.isEmpty(), "the queue wrote no file for the job");
        // The file may still grow while the queue finishes it.
        QThread::msleep(500);
        // SkipEmptyParts drops the empty text after the last form feed.
        const QStringList pages = pdfText(found).split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pdfPages(found), 2);
        for (const QString &page : pages.mid(0, 2))
            QVERIFY2(page.contains(QStringLiteral("Page 3")), qPrintable(page));
        // Removing the job's file keeps the spool folder from growing across runs.
        QFile::remove(found);
    }
};

// A QGuiApplication is built by hand instead of a QTest main macro, so the runtime runs with a GUI
// but no widgets, as initTestCase checks.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TtrptOutputsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ttrptoutputs.moc"
