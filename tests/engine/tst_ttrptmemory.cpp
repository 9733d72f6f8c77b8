// Memory that runs out inside a routine of the runtime: the routine fails with code "R" and
// "Error #7 - Out of memory", nothing escapes to its C caller, and the report stays usable.
// This program replaces operator new, so that the runtime loaded into it (which allocates
// through the process's operator new) can be made to run out on demand.
#include "ttrptfixture.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// While not zero, an allocation of at least this many bytes fails.
std::atomic<std::size_t> g_failFrom{0};

void *allocate(std::size_t size) noexcept
{
    const std::size_t limit = g_failFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit)
        return nullptr;
    return std::malloc(size != 0 ? size : 1);
}

// Allocations of `bytes` and more fail until the guard goes.
auto failAllocationsFrom(std::size_t bytes)
{
    g_failFrom = bytes;
    return qScopeGuard([] { g_failFrom = 0; });
}

} // namespace

void *operator new(std::size_t size)
{
    if (void *p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

class TtrptMemoryTest final : public QObject
{
    Q_OBJECT

    orv::test::Ttrpt api;
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        QVERIFY(api.initRuntimeInstance());
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    // Reading a library: chooseReport fails, and says why.
    void whileChoosingAReport()
    {
        QFile file(path(QStringLiteral("big.toml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[[report]]\nname = \"Big\"\nmaster = \"ORDERS\"\ndatasource = \"test.sqlite\"\n"
                   "title = \"" +
                   QByteArray(4 << 20, 'x') + "\"\n");
        file.close();
        int32_t handle = 0;
        {
            const auto guard = failAllocationsFrom(std::size_t(1) << 20);
            handle = api.open(file.fileName(), QStringLiteral("Big"));
        }
        QCOMPARE(handle, 0);
        const auto error = api.error(0);
        QCOMPARE(error.code, QByteArray("R"));
        QCOMPARE(error.message, QStringLiteral("Error #7 - Out of memory"));

        handle = api.open(file.fileName(), QStringLiteral("Big"));
        QVERIFY(handle != 0);
        api.endReport(handle);
    }

    // Running a report: the run fails, leaves no output, and the report runs again once
    // there is memory.
    void whileRunning()
    {
        const int32_t handle =
            api.open(path(QStringLiteral("reports.toml")), QStringLiteral("Orders"));
        QVERIFY(handle != 0);
        // A filter of 20,000 values: the compiler's lists of them outgrow the limit.
        QByteArray filter = "InList(ORDERNO";
        for (int i = 0; i < 20000; ++i)
            filter += ", " + QByteArray::number(i);
        filter += ") > 0";
        QCOMPARE(api.setFilter(handle, filter.constData()), 0);
        QCOMPARE(api.setFilterUsage(handle, 'O'), 0);
        const QString out = path(QStringLiteral("orders.csv"));
        orv::test::Ttrpt::Run run;
        {
            const auto guard = failAllocationsFrom(std::size_t(256) << 10);
            run = api.run(handle, 'C', out);
        }
        QCOMPARE(run.ok, 0);
        QCOMPARE(run.code, QByteArray("R"));
        QCOMPARE(run.message, QStringLiteral("Error #7 - Out of memory"));
        QVERIFY(!QFile::exists(out));
        const auto error = api.error(handle);
        QCOMPARE(error.code, QByteArray("R"));
        QCOMPARE(error.message, QStringLiteral("Error #7 - Out of memory"));

        QCOMPARE(api.setFilterUsage(handle, 'E'), 0);
        run = api.run(handle, 'C', out);
        QVERIFY2(run.ok, qPrintable(run.message));
        QVERIFY(QFile::exists(out));
        api.endReport(handle);
    }
};

QTEST_GUILESS_MAIN(TtrptMemoryTest)
#include "tst_ttrptmemory.moc"
