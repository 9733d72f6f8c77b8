// Opening and saving set files of 1,000 to 32,767 items. The figure to watch is the time
// per item (the "per_item" counter): it must stay flat as the set grows.
#include "appsettings.h"
#include "prompter.h"
#include "reportset.h"
#include "setformat.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace orv;

namespace {

class SilentPrompter final : public Prompter
{
public:
    PromptAnswer ask(const Prompt &prompt) override { return prompt.defaultAnswer; }
    // Every set file event is a message with only an OK button.
    PromptAnswer tell(const SetFileEvent &) override { return PromptAnswer::Ok; }
    // So is every log event: the purge question is never asked here.
    PromptAnswer tell(const LogEvent &) override { return PromptAnswer::Ok; }
};

// A set of n items with the fields a real set has filled.
void fill(ReportSet &set, int n)
{
    for (int i = 0; i < n; ++i) {
        set.NewItem();
        ReportItem &it = set.item(i);
        it.RI_REPORT = QStringLiteral("Monthly Totals %1").arg(i);
        it.RI_LIBRARY = QStringLiteral("/srv/reports/library%1.toml").arg(i % 17);
        it.DataSource = QStringLiteral("Sales");
        it.UserName = QStringLiteral("clerk");
        it.Password = QStringLiteral("s3cret!");
        it.Description = QStringLiteral("Totals for region %1").arg(i);
        it.RI_OUTFILE = QStringLiteral("/tmp/out%1.csv").arg(i);
        it.RI_FILTER = QStringLiteral("AMT > %1 .AND. STATE = 'CA'").arg(i);
        it.RI_COPIES = 2;
        it.AdvancedFilter = 1;
        it.Join[0] = {QStringLiteral("CUST"), QStringLiteral("CUSTOMERS")};
        it.Parameter[0] = {QStringLiteral("Region"), QStringLiteral("West")};
        it.Parameter[1] = {QStringLiteral("Year"), QStringLiteral("2026")};
    }
}

void perItem(benchmark::State &state, int n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_item"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SaveSet(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    AppSettings settings;
    SilentPrompter prompter;
    ReportSet set(settings, prompter);
    fill(set, n);
    const QString path = dir.filePath(QStringLiteral("bench.ovs"));
    for (auto _ : state)
        benchmark::DoNotOptimize(set.SaveSet(path));
    perItem(state, n);
}

void BM_OpenSet(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    AppSettings settings;
    SilentPrompter prompter;
    const QString path = dir.filePath(QStringLiteral("bench.ovs"));
    {
        ReportSet set(settings, prompter);
        fill(set, n);
        set.SaveSet(path);
    }
    ReportSet set(settings, prompter);
    for (auto _ : state) {
        set.OpenReportSet(path, QStringLiteral("bench.ovs"));
        if (set.ItemCount != n)
            state.SkipWithError("the set did not read back whole");
    }
    perItem(state, n);
}

// The writer alone, without the file system.
void BM_WriteSetText(benchmark::State &state)
{
    const int n = int(state.range(0));
    AppSettings settings;
    SilentPrompter prompter;
    ReportSet set(settings, prompter);
    fill(set, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeSetText(set));
    perItem(state, n);
}

// The reader alone, on text already in memory.
void BM_ReadSetText(benchmark::State &state)
{
    const int n = int(state.range(0));
    AppSettings settings;
    SilentPrompter prompter;
    ReportSet set(settings, prompter);
    fill(set, n);
    const QString text = QString::fromUtf8(writeSetText(set));
    for (auto _ : state) {
        const SetText read = readSetText(text, ReportSet::kMaxItems);
        if (read.items.size() != n)
            state.SkipWithError("the set did not read back whole");
    }
    perItem(state, n);
}

} // namespace

BENCHMARK(BM_SaveSet)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSet)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSetText)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSetText)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
