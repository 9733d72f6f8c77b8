// The runtime library inside a widget application: the dialogs of a later version are
// not there yet, and every call that would need one says so (code "R"), never silently.
#include "ttrptfixture.h"

#include <QApplication>
#include <QTest>

class TtrptWidgetsTest final : public QObject
{
    Q_OBJECT

private:
    orv::test::Ttrpt api;
    QTemporaryDir dir;
    QString library;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = dir.filePath(QStringLiteral("reports.toml"));
        api.initRuntimeInstance();
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    void dialogsAreNotAvailableYet()
    {
        QCOMPARE(api.open(library, QString()), 0);
        QCOMPARE(api.error(0).code, QByteArray("R"));
        QVERIFY(api.error(0).message.contains(QStringLiteral("not available yet")));

        const int32_t h = api.open(library, QStringLiteral("Customers"));
        QVERIFY(h);
        char ds[50] = {};
        QCOMPARE(api.chooseDataSource(h, ds, 50), 0);
        QCOMPARE(api.error(h).code, QByteArray("R"));
        char table[50] = {}, source[50] = {}, database[50] = {};
        QCOMPARE(api.chooseTable(h, table, 50, source, 50, database, 50), 0);
        QCOMPARE(api.error(h).code, QByteArray("R"));
        api.setFilterUsage(h, '?');
        const auto r = api.run(h, 'C', dir.filePath(QStringLiteral("ask.csv")));
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.code, QByteArray("R"));
        QVERIFY(r.message.contains(QStringLiteral("not available yet")));
        api.endReport(h);
    }
};

QTEST_MAIN(TtrptWidgetsTest)
#include "tst_ttrptwidgets.moc"
