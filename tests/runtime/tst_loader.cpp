#include "loadedruntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// The scripted libraries of tests/fakeruntime.
static const QString kFake = QStringLiteral(FAKETTRPT_DIR "/libfakettrpt.so");
static const QString kIncomplete = QStringLiteral(FAKETTRPT_DIR "/libfakettrpt_incomplete.so");

class TestLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv("ORVANTA_RUNTIME"); }

    void searchOrder()
    {
        qunsetenv("ORVANTA_RUNTIME");
        const QString appDir = QCoreApplication::applicationDirPath();
        QCOMPARE(LoadedRuntime::candidatePaths(),
                 QStringList({appDir + u"/libttrpt.so"_s,
                              QDir::cleanPath(appDir + u"/../lib/orvanta/libttrpt.so"_s)}));
        qputenv("ORVANTA_RUNTIME", "/opt/other/libttrpt.so");
        QCOMPARE(LoadedRuntime::candidatePaths(), QStringList{u"/opt/other/libttrpt.so"_s});
    }

    void loadsFromTheEnvironment()
    {
        qputenv("ORVANTA_RUNTIME", kFake.toLocal8Bit());
        LoadedRuntime runtime;
        QVERIFY2(runtime.load(), qPrintable(runtime.errorString()));
        QVERIFY(runtime.isLoaded());
        QCOMPARE(runtime.initRuntimeInstance(), -1);
        QCOMPARE(runtime.getAPIVersion(), 100);
        char library[255] = "lib.toml";
        char report[255] = "Sales";
        char dataSource[50] = "";
        const std::int32_t first =
            runtime.chooseReport("OrvantaS32", library, 255, report, 255, "", "", dataSource, 50);
        const std::int32_t second =
            runtime.chooseReport("OrvantaS32", library, 255, report, 255, "", "", dataSource, 50);
        QVERIFY(first != 0);
        QVERIFY(second != first);
        QCOMPARE(runtime.endReport(first), 0);
        QCOMPARE(runtime.endReport(first), 0); // ending an ended handle has no effect
    }

    void cannotBeReached_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file")
            << u"/nonexistent/libttrpt.so"_s << u"/nonexistent/libttrpt.so"_s;
        QTest::newRow("missing routine") << kIncomplete << u"endReport"_s;
        // Any file that is not a shared library (__FILE__ may be relative under ccache).
        QTest::newRow("not a library")
            << QStringLiteral(FAKETTRPT_DIR "/../CMakeCache.txt") << u"cannot be loaded"_s;
    }

    void cannotBeReached()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        qputenv("ORVANTA_RUNTIME", path.toLocal8Bit());
        LoadedRuntime runtime;
        QVERIFY(!runtime.load());
        QVERIFY(!runtime.isLoaded());
        QVERIFY2(runtime.errorString().contains(reason), qPrintable(runtime.errorString()));
        // Nothing is called through a library that is not there.
        QCOMPARE(runtime.initRuntimeInstance(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLoader)
#include "tst_loader.moc"
