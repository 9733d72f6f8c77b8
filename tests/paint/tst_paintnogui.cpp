// Without a QGuiApplication (a plain QCoreApplication) no printed destination can paint:
// each fails at once with a clear message instead of crashing in the font code.
#include "painttarget.h"

#include <QDir>
#include <QFile>
#include <QTest>

class PaintNoGuiTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyDestinationFailsClearly_data()
    {
        QTest::addColumn<char>("destination");
        QTest::newRow("print file") << ' ';
        QTest::newRow("printer") << 'P';
        QTest::newRow("preview") << 'D';
    }
    void everyDestinationFailsClearly()
    {
        QFETCH(char, destination);
        orv::paint::PaintRequest req;
        req.destination = destination;
        req.outputFile = QDir::temp().filePath(QStringLiteral("orvanta-nogui.pdf"));
        req.columns = {{QStringLiteral("A"), 10, orv::engine::Total::None}};
        orv::paint::PaintStatus status;
        QVERIFY(!orv::paint::makePaintTarget(req, &status));
        QVERIFY(!status.ok);
        QCOMPARE(status.code, 'R');
        QVERIFY2(status.message.contains(QStringLiteral("QGuiApplication")),
                 qPrintable(status.message));
        QVERIFY(!QFile::exists(req.outputFile));
    }
};

QTEST_GUILESS_MAIN(PaintNoGuiTest)
#include "tst_paintnogui.moc"
