#include "runengine.h"

#include "appsettings.h"
#include "failure.h"
#include "prompter.h"
#include "reportset.h"
#include "runlog.h"
#include "runtimeaccess.h"
#include "runview.h"

#include <QScopeGuard>
#include <QSet>

using namespace Qt::StringLiterals;

namespace orv {

namespace {
// The name of a set that was never read from or written to a file; it has no log.
constexpr auto kUntitled = "Untitled.ovs"_L1;
const QString kCrLf = u"\r\n"_s;

// Counts the run commands on the stack; see refuseNestedRun.
struct DepthGuard
{
    int &depth;
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
};
} // namespace

const QString RunEngine::kBusyMessage =
    u"A report is running. Wait until it has finished, or cancel the set, and try again."_s;

RunEngine::RunEngine(RuntimeAccess &access, Prompter &prompter, RunView &view,
                     const AppSettings &settings)
    : m_access(access), m_prompter(prompter), m_view(view), m_settings(settings),
      m_launcher(new ViewerLauncher(ViewerLauncher::system()))
{
}

RunEngine::~RunEngine()
{
    delete m_launcher;
}

void RunEngine::setViewerLauncher(const ViewerLauncher &launcher)
{
    *m_launcher = launcher;
}

bool RunEngine::appendToLog(const QString &setPath, const QString &record, bool failed)
{
    const LogResult logged = LogMsg(setPath, record);
    if (!logged.ok())
        m_prompter.inform(logged.error); // the record is lost; the run's other steps go on
    // A log that was not written is never offered.
    if (failed && logged.ok() && m_offerLogViewer) {
        const PromptAnswer answer = m_prompter.ask(
            Prompt{u"Errors occurred."_s + kCrLf + kCrLf + u"View log file?"_s, u"Orvanta"_s,
                   PromptIcon::Exclamation, PromptButtons::YesNo, PromptAnswer::Yes});
        qint64 viewer = 0;
        if (answer == PromptAnswer::Yes &&
            OpenLogFile(setPath, m_settings.LogViewer, m_prompter, *m_launcher, &viewer) &&
            m_launcher->sendEndKey)
            m_launcher->sendEndKey(viewer);
    }
    return logged.ok();
}

QList<ProtectedFile> RunEngine::protectedFiles(const QString &setPath)
{
    if (setPath == kUntitled)
        return {};
    // Resolved once for the whole run; each item resolves only its output file.
    const QString log = LogFileName(setPath);
    return {ProtectedFile{setPath, u"the set file"_s, ResolvedPath(setPath)},
            ProtectedFile{log, u"the set's log"_s, ResolvedPath(log)}};
}

bool RunEngine::refuseNestedRun()
{
    if (m_depth == 0)
        return false;
    // The event loop turns while a report runs, so the run commands can be reached again;
    // a second run inside the first would end with the first one's report still open.
    m_prompter.inform(kBusyMessage, PromptIcon::Information);
    return true;
}

RunEngine::SetRunSummary RunEngine::RunReportSet(ReportSet &set)
{
    SetRunSummary summary;
    if (refuseNestedRun())
        return summary;
    DepthGuard depth(m_depth);
    m_view.setBusy(true);
    m_runInProgress = true;
    m_view.SwitchRun_Cancel();
    // However the run ends, also by a failure: Run Set back, Cancel hidden, enabling and
    // pointer restored.
    const auto restore = qScopeGuard([this] {
        m_runInProgress = false;
        m_view.SwitchRun_Cancel();
        m_cancelRequested.store(false);
        m_view.EnableControls();
        m_view.setBusy(false);
    });

    try {
        m_view.EnableControls();
        m_view.focusReportList();
        // The user may open another set while this one runs: the record belongs to the
        // set that ran.
        const QString setPath = set.FilePath;
        QString record = kCrLf + u"Set="_s + setPath;
        if (set.ItemCount <= 0) {
            m_prompter.inform(u"No reports to run"_s);
            summary.record = record;
            return summary;
        }

        // The items are found by serial, not by place: while a report runs the user may
        // delete, move or duplicate items. Each item that was in the set when the run began
        // and is still in it when its turn comes runs once; the next to run is always the
        // first of them in the list as it stands. Items added meanwhile wait for the next
        // run.
        QSet<quint64> pending;
        for (int i = 0; i < set.ItemCount; ++i)
            pending.insert(set.itemSerial(i));
        // While the list keeps its layout, nothing before `from` is pending and
        // `remaining` pending items are in it; after any change both are counted afresh.
        quint64 layout = set.layoutVersion();
        int from = 0;
        int remaining = int(pending.size());
        auto recount = [&] {
            if (set.layoutVersion() == layout)
                return;
            layout = set.layoutVersion();
            from = 0;
            remaining = 0;
            for (int i = 0; i < set.ItemCount; ++i)
                remaining += pending.contains(set.itemSerial(i)) ? 1 : 0;
        };
        const QList<ProtectedFile> inputs = protectedFiles(setPath);
        // Said once, before the first item, rather than after every report has run: the
        // user may still cancel, or save the set elsewhere first.
        bool logWritable = true;
        if (setPath != kUntitled) {
            const LogResult check = checkLogWritable(setPath);
            if (!check.ok()) {
                logWritable = false;
                m_prompter.inform(check.error + kCrLf + kCrLf +
                                      u"The reports run, but this run is not logged."_s,
                                  PromptIcon::Exclamation);
            }
        }

        RunOutcome outcome;
        for (;;) {
            recount();
            int index = from;
            while (index < set.ItemCount && !pending.contains(set.itemSerial(index)))
                ++index;
            if (index >= set.ItemCount)
                break;
            if (m_cancelRequested.load()) {
                record += kCrLf + u"!! Set canceled."_s;
                break;
            }
            const quint64 serial = set.itemSerial(index);
            pending.remove(serial);
            --remaining;
            from = index + 1;
            ++summary.started;
            outcome.errorText.clear();
            m_view.itemStarting(summary.started - 1, summary.started + remaining);
            // A copy: the storage may move while the report runs. The library and report
            // names that the runtime hands back go to the same item, wherever it is now,
            // without marking the set changed.
            ReportItem running = set.item(index);
            RunReportItem(m_access, m_prompter, m_view, running, false, outcome, inputs);
            const int now = set.indexOfSerial(serial, index);
            if (now >= 0) {
                set.item(now).RI_LIBRARY = running.RI_LIBRARY;
                set.item(now).RI_REPORT = running.RI_REPORT;
            }
            record += kCrLf + outcome.logLine;
            if (!outcome.errorText.isEmpty())
                record += kCrLf + u"!! "_s + outcome.errorText;
            m_view.itemFinished(summary.started - 1, running, outcome);
        }
        recount();
        // Items deleted before their turn no longer count.
        summary.count = summary.started + remaining;
        summary.failed = outcome.failed;
        summary.canceled = m_cancelRequested.load();
        summary.record = record;
        if (summary.canceled)
            m_prompter.inform(
                u"Set canceled after %1 of %2 reports."_s.arg(summary.started).arg(summary.count),
                PromptIcon::Information);
        if (setPath != kUntitled && !logWritable) {
            summary.logFailed = true;
        } else if (setPath != kUntitled) {
            summary.logFailed = !appendToLog(setPath, record, summary.failed);
        } else if (summary.failed) {
            const PromptAnswer answer = m_prompter.ask(Prompt{
                u"Errors occurred in set."_s + kCrLf + kCrLf +
                    u"Log entries are not made for Untitled.set."_s + kCrLf +
                    u"Click OK to view the log entry for this set."_s,
                u"Orvanta"_s, PromptIcon::Exclamation, PromptButtons::OkCancel, PromptAnswer::Ok});
            if (answer == PromptAnswer::Ok)
                m_prompter.inform(record);
        }
    } catch (...) {
        summary.failed = true;
        // ShowRunError; the restoring guard then ends the run.
        m_prompter.inform(
            failureMessage(describeFailure(std::current_exception()), FailureForm::Run));
    }
    return summary;
}

void RunEngine::RunSelectedReport(ReportSet &set, int selectedRow)
{
    if (refuseNestedRun())
        return;
    DepthGuard depth(m_depth);
    m_view.setBusy(true);
    m_runInProgress = true;
    const auto restore = qScopeGuard([this] {
        m_runInProgress = false;
        m_view.EnableControls();
        m_view.setBusy(false);
    });

    try {
        m_view.EnableControls();
        if (selectedRow < 0 || selectedRow >= set.ItemCount) {
            m_prompter.inform(u"No report selected"_s);
            return;
        }
        const QString setPath = set.FilePath;
        QString record = kCrLf + u"Individual report from "_s + setPath;
        // A copy: the item in the set keeps its printer, library and report names.
        ReportItem copy = set.item(selectedRow);
        copy.Printer = u"?"_s;
        RunOutcome outcome;
        RunReportItem(m_access, m_prompter, m_view, copy, false, outcome, protectedFiles(setPath));
        if (setPath != kUntitled) {
            record += kCrLf + outcome.logLine;
            if (!outcome.errorText.isEmpty())
                record += kCrLf + u"!! "_s + outcome.errorText;
            appendToLog(setPath, record, outcome.failed);
        } else if (outcome.failed) {
            m_prompter.inform(outcome.errorText, PromptIcon::Exclamation, u"Report Error"_s);
        }
    } catch (...) {
        m_prompter.inform(describeFailure(std::current_exception()).description);
    }
}

void RunEngine::PreviewSelectedReport(ReportSet &set, int selectedRow)
{
    if (refuseNestedRun())
        return;
    DepthGuard depth(m_depth);
    m_view.setBusy(true);
    const auto restore = qScopeGuard([this] { m_view.setBusy(false); });
    try {
        if (selectedRow < 0 || selectedRow >= set.ItemCount) {
            m_prompter.inform(u"No report selected"_s);
            return;
        }
        ReportItem copy = set.item(selectedRow);
        copy.RI_PRINTER = 'D';
        RunOutcome outcome;
        RunReportItem(m_access, m_prompter, m_view, copy, true, outcome);
        if (outcome.failed)
            m_prompter.inform(outcome.errorText, PromptIcon::Exclamation);
    } catch (...) {
        m_prompter.inform(describeFailure(std::current_exception()).description);
    }
}

} // namespace orv
