// The printer destination ("P") through a real CUPS server: the report goes to the PDF
// queue that .ci/run sets up, and the PDF the spooler wrote is read back. Copies are checked
// in that file (the queue writes each copy) and on the finished job (its "copies" and the
// sheets it took). Without the queue the tests skip, unless ORVANTA_REQUIRE_CUPS=1 (CI),
// where they fail.
#include "cupsqueue.h"
#include "painttesthelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QTest>
#include <QThread>

using namespace orv;
using namespace orv::test;

using Job = CupsQueue::Job;

class PrinterTest final : public QObject
{
    Q_OBJECT

    CupsQueue m_queue;
    int m_serial = 0;

    // Prints the report; the spooler's PDF once its job is complete, and the job.
    QString print(const QString &printerName, int copies, const ReportShape &shape, int *emitted,
                  Job *job)
    {
        const QString name =
            QStringLiteral("orvtest-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_serial);
        paint::PaintRequest req;
        req.destination = 'P';
        req.printer = printerName;
        req.copies = copies;
        req.columns = shape.columns;
        req.linesPerPage = shape.linesPerPage;
        req.documentName = name;
        paint::PaintStatus status;
        auto target = paint::makePaintTarget(req, &status);
        if (!target) {
            qWarning() << status.message;
            return {};
        }
        *emitted = paintReport(*target, shape);
        status = target->finish();
        if (!status.ok) {
            qWarning() << status.message;
            return {};
        }
        const QString pdf = m_queue.waitForJob(name, job);
        if (pdf.isEmpty())
            qWarning() << "no finished job named" << name << "in" << m_queue.spoolDir();
        return pdf;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = m_queue.unavailableReason();
        if (!missing.isEmpty()) {
            if (CupsQueue::required())
                QFAIL(qPrintable(QStringLiteral("ORVANTA_REQUIRE_CUPS=1 but ") + missing));
            QSKIP(qPrintable(missing));
        }
    }

    void printsThroughTheSpooler_data()
    {
        QTest::addColumn<QString>("printer"); // "=" stands for the queue under test
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("by name, one copy")
            << QStringLiteral("=") << 1 << 0 << 0 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("by name, 2 copies, pages 2-3")
            << QStringLiteral("=") << 2 << 2 << 3 << QList<int>{2, 3};
        QTest::newRow("default printer, 0 copies is one")
            << QString() << 0 << 5 << 0 << QList<int>{5};
        QTest::newRow("? without a window: default")
            << QStringLiteral("?") << 3 << 1 << 1 << QList<int>{1};
    }
    void printsThroughTheSpooler()
    {
        QFETCH(QString, printer);
        QFETCH(int, copies);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QList<int>, pages);
        if (printer != QLatin1String("=") &&
            QPrinterInfo::defaultPrinterName() != m_queue.printer())
            QSKIP("the queue under test is not the default printer");
        ReportShape shape;
        shape.beginPage = begin;
        shape.endPage = end;
        int emitted = 0;
        Job job;
        const QString pdf = print(printer == QLatin1String("=") ? m_queue.printer() : printer,
                                  copies, shape, &emitted, &job);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(emitted, int(pages.size()));
        // The queue writes the copies into its file, collated; the job says the same.
        const int expectedCopies = std::max(1, copies);
        QCOMPARE(pdfPages(pdf), expectedCopies * int(pages.size()));
        const QStringList text = pdfText(pdf).split(u'\f');
        for (int c = 0; c < expectedCopies; ++c) {
            for (qsizetype i = 0; i < pages.size(); ++i) {
                const QString &page = text.at(c * pages.size() + i);
                QVERIFY2(page.contains(QStringLiteral("Page %1").arg(pages.at(i))),
                         qPrintable(page));
                QVERIFY(page.contains(shape.title));
            }
        }
        QCOMPARE(job.copies ? job.copies : 1, expectedCopies); // one copy: the job omits it
        QCOMPARE(job.sheets, expectedCopies * int(pages.size()));
        QFile::remove(pdf);
    }

    void unknownPrinterFails()
    {
        paint::PaintRequest req;
        req.destination = 'P';
        req.printer = QStringLiteral("NoSuchPrinter-orvanta");
        req.columns = reportColumns();
        paint::PaintStatus status;
        QVERIFY(!paint::makePaintTarget(req, &status));
        QCOMPARE(status.code, 'R');
        QVERIFY2(status.message.contains(req.printer), qPrintable(status.message));
    }

    void nothingReachesTheSpooler_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::addColumn<int>("begin");
        QTest::newRow("no page in the range") << false << 50;
        QTest::newRow("aborted run") << true << 0;
    }
    void nothingReachesTheSpooler()
    {
        QFETCH(bool, abort);
        QFETCH(int, begin);
        paint::PaintRequest req;
        req.destination = 'P';
        req.printer = m_queue.printer();
        req.columns = reportColumns();
        req.documentName = QStringLiteral("orvtest-none-%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(++m_serial);
        auto target = paint::makePaintTarget(req, nullptr);
        QVERIFY(target);
        ReportShape shape;
        shape.beginPage = begin;
        const int emitted = paintReport(*target, shape);
        if (abort) {
            QCOMPARE(emitted, 5);
            target->abort();
        } else {
            QCOMPARE(emitted, 0);
            QVERIFY(target->finish().ok);
        }
        target.reset();
        // A job would have reached the queue's folder well within this time (see above).
        QThread::msleep(3000);
        QVERIFY(!m_queue.hasFileFor(req.documentName));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PrinterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printer.moc"
