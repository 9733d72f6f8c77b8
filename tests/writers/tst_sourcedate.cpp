// The creation date of a PDF set to SOURCE_DATE_EPOCH's moment, in place: the same zone text
// and the same length, so the file's byte offsets stay right.
#include "sourcedate.h"

#include <QBuffer>
#include <QTest>
#include <QTimeZone>

using namespace orv::writers;

class SourceDateTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pinsTheCreationDate_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QByteArray>("pinned");
        // The moment used in pinsTheCreationDate renders as 20260101000000 in UTC. The offset rows
        // show that same moment in each string's own zone: +01'00' gives 01:00 on the same day and
        // -05'30' gives 18:30 the day before, each keeping the original length.
        QTest::newRow("utc") << QByteArray("<<\n/CreationDate (D:20261213193029Z)\n>>")
                             << QByteArray("<<\n/CreationDate (D:20260101000000Z)\n>>");
        QTest::newRow("east of utc") << QByteArray("/CreationDate (D:20261213203029+01'00')")
                                     << QByteArray("/CreationDate (D:20260101010000+01'00')");
        QTest::newRow("west of utc") << QByteArray("/CreationDate (D:20261213140029-05'30')")
                                     << QByteArray("/CreationDate (D:20251231183000-05'30')");
        // Strings with no complete date come back unchanged.
        QTest::newRow("no date") << QByteArray("%PDF-1.4\n") << QByteArray("%PDF-1.4\n");
        QTest::newRow("date cut short")
            << QByteArray("/CreationDate (D:2026)") << QByteArray("/CreationDate (D:2026)");
    }
    void pinsTheCreationDate()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QByteArray, pinned);
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(1767225600, QTimeZone::utc());
        QCOMPARE(pinPdfCreationDate(pdf, moment), pinned);
    }

    // Written in pieces that split the date: the device still finds and pins it.
    void pinsAcrossWrites()
    {
        // This is the same moment as in pinsTheCreationDate, given through the environment, so the
        // same pinned text must result.
        qputenv("SOURCE_DATE_EPOCH", "1767225600");
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        {
            PdfDatePin pin(&target);
            const QByteArray head("%PDF-1.4\n/CreationDate (D:20261213193029Z)\n");
            // Seven-byte pieces split the date text across several writes.
            for (qsizetype i = 0; i < head.size(); i += 7)
                pin.write(head.mid(i, 7));
            pin.write("stream\n");
            // flushHeld passes on the bytes still held back. The pin's scope then closes before
            // the buffer is read.
            QVERIFY(pin.flushHeld());
        }
        QCOMPARE(target.data(),
                 QByteArray("%PDF-1.4\n/CreationDate (D:20260101000000Z)\nstream\n"));
        // With the variable unset, fileDate gives today's date.
        qunsetenv("SOURCE_DATE_EPOCH");
        QCOMPARE(fileDate(), QDate::currentDate());
    }
};

QTEST_APPLESS_MAIN(SourceDateTest)
#include "tst_sourcedate.moc"
