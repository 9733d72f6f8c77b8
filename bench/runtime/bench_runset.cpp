// Sets of 1,000 and 10,000 items run against the in-process runtime: the program's own
// overhead per item (the access layer, RunReportItem, finding the next item, the record and
// the log write), with a runtime that does no work. The time per item should not grow with
// the set. Prints figures; never fails.
#include "appsettings.h"
#include "prompter.h"
#include "recordingruntime.h"
#include "reportset.h"
#include "runengine.h"
#include "runtimeaccess.h"
#include "runview.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class SilentPrompter final : public orv::Prompter
{
public:
    orv::PromptAnswer ask(const orv::Prompt &prompt) override { return prompt.defaultAnswer; }
    // Every set file event is a message with only an OK button.
    orv::PromptAnswer tell(const orv::SetFileEvent &) override { return orv::PromptAnswer::Ok; }
    // So is every log event: the purge question is never asked here.
    orv::PromptAnswer tell(const orv::LogEvent &) override { return orv::PromptAnswer::Ok; }
};

} // namespace

int main()
{
    using namespace Qt::StringLiterals;
    constexpr int kRuns = 7;
    for (const int kItems : {1000, 10000}) {
        QTemporaryDir dir;
        orv::AppSettings settings;
        SilentPrompter prompter;
        orv::ReportSet set(settings, prompter);
        for (int i = 0; i < kItems; ++i) {
            set.NewItem();
            orv::ReportItem &item = set.item(i);
            item.RI_LIBRARY = u"/reports/library.toml"_s;
            item.RI_REPORT = u"Report %1"_s.arg(i);
            item.Description = u"Report number %1"_s.arg(i);
            item.RI_QUERY = 'C';
            item.RI_FILTER = u"Region = 'East' .AND. Year = 2026"_s;
            item.RI_MASTER = u"ORDERS"_s;
            item.RI_PRINTER = 'C';
            item.RI_OUTFILE = u"/tmp/out/report.csv"_s;
            for (int j = 0; j < 3; ++j)
                item.Join[j] = {u"ALIAS%1"_s.arg(j), u"TABLE%1"_s.arg(j)};
            for (int p = 0; p < 5; ++p)
                item.Parameter[p] = {u"Param%1"_s.arg(p), u"Value %1"_s.arg(p)};
        }
        set.FilePath = dir.filePath(u"Bench.ovs"_s);

        orv::RecordingRuntime runtime;
        runtime.recording = false;
        runtime.defaultScript.dataSource = "SalesDB";
        runtime.defaultScript.filter = "Amount > 0";
        orv::RuntimeAccess access(runtime);
        orv::RunView view;
        orv::RunEngine engine(access, prompter, view, settings);

        std::vector<double> perItemUs;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            engine.RunReportSet(set);
            perItemUs.push_back(double(timer.nsecsElapsed()) / 1000.0 / kItems);
        }
        std::sort(perItemUs.begin(), perItemUs.end());
        std::printf("set of %d items against the in-process runtime, %d runs\n", kItems, kRuns);
        std::printf("  per item: best %.1f us, median %.1f us, worst %.1f us\n", perItemUs.front(),
                    perItemUs[perItemUs.size() / 2], perItemUs.back());
        std::printf("  log after %d runs: %lld bytes\n", kRuns,
                    QFile(dir.filePath(u"Bench.log"_s)).size());
    }
    return 0;
}
