#include "runengine.h"

#include "appsettings.h"
#include "failure.h"
#include "logprompts.h"
#include "prompter.h"
#include "reportset.h"
#include "runlog.h"
#include "runtimeaccess.h"
#include "runview.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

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

// The items of a set run that have still to run. They are found by serial, not by place:
// while a report runs the user may delete, move or duplicate items. Each item that was in
// the set when the run began and is still in it when its turn comes runs once; the next to
// run is always the first of them in the list as it stands. Items added meanwhile wait for
// the next run.
class PendingItems
{
public:
    // `only`: the places of the items to run; empty: all of them.
    PendingItems(const ReportSet &set, const QList<int> &only)
        : m_set(set), m_layout(set.layoutVersion())
    {
        for (int i = 0; i < set.ItemCount; ++i)
            if (only.isEmpty() || only.contains(i))
                m_pending.insert(set.itemSerial(i));
        m_remaining = int(m_pending.size());
    }

    // The place of the next item to run, or -1 when none is left.
    int next()
    {
        recount();
        int index = m_from;
        while (index < m_set.ItemCount && !m_pending.contains(m_set.itemSerial(index)))
            ++index;
        return index < m_set.ItemCount ? index : -1;
    }

    // Takes the item at `index`, as next() gave it, off the list; its serial.
    quint64 take(int index)
    {
        const quint64 serial = m_set.itemSerial(index);
        m_pending.remove(serial);
        --m_remaining;
        m_from = index + 1;
        return serial;
    }

    // How many are still to run, as of the latest next().
    int remaining() const { return m_remaining; }

private:
    // While the list keeps its layout, nothing before m_from is pending and m_remaining
    // pending items are in it; after any change both are counted afresh.
    void recount()
    {
        if (m_set.layoutVersion() == m_layout)
            return;
        m_layout = m_set.layoutVersion();
        m_from = 0;
        m_remaining = 0;
        for (int i = 0; i < m_set.ItemCount; ++i)
            m_remaining += m_pending.contains(m_set.itemSerial(i)) ? 1 : 0;
    }

    const ReportSet &m_set;
    QSet<quint64> m_pending;
    quint64 m_layout;
    int m_from = 0;
    int m_remaining = 0;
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
        m_prompter.tell(*logged.failure); // the record is lost; the run's other steps go on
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
    return {ProtectedFile{setPath, u"the set file"_s, resolvedPath(setPath)},
            ProtectedFile{log, u"the set's log"_s, resolvedPath(log)}};
}

bool RunEngine::canLog(const QString &setPath)
{
    if (setPath == kUntitled)
        return true;
    // Said once, before the first item, rather than after every report has run: the user
    // may still cancel, or save the set elsewhere first.
    const LogResult check = checkLogWritable(setPath);
    if (!check.ok())
        m_prompter.inform(logPrompt(*check.failure).text + kCrLf + kCrLf +
                              u"The reports run, but this run is not logged."_s,
                          PromptIcon::Exclamation);
    return check.ok();
}

void RunEngine::finishSetRun(SetRunSummary &summary, const QString &setPath, bool logWritable)
{
    if (summary.canceled)
        m_prompter.inform(
            u"Set canceled after %1 of %2 reports."_s.arg(summary.started).arg(summary.count),
            PromptIcon::Information);
    if (setPath != kUntitled && !logWritable) {
        summary.logFailed = true;
    } else if (setPath != kUntitled) {
        summary.logFailed = !appendToLog(setPath, summary.record, summary.failed);
    } else if (summary.failed) {
        const PromptAnswer answer = m_prompter.ask(Prompt{
            u"Errors occurred in set."_s + kCrLf + kCrLf +
                u"Log entries are not made for Untitled.set."_s + kCrLf +
                u"Click OK to view the log entry for this set."_s,
            u"Orvanta"_s, PromptIcon::Exclamation, PromptButtons::OkCancel, PromptAnswer::Ok});
        if (answer == PromptAnswer::Ok)
            m_prompter.inform(summary.record);
    }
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

        PendingItems pending(set, m_onlyItems);
        const QList<ProtectedFile> inputs = protectedFiles(setPath);
        const bool logWritable = canLog(setPath);

        RunOutcome outcome;
        for (;;) {
            const int index = pending.next();
            if (index < 0)
                break;
            if (m_cancelRequested.load()) {
                record += kCrLf + u"!! Set canceled."_s;
                break;
            }
            const quint64 serial = pending.take(index);
            ++summary.started;
            outcome.errorText.clear();
            m_view.itemStarting(summary.started - 1, summary.started + pending.remaining());
            // A copy: the storage may move while the report runs. The library and report
            // names that the runtime hands back go to the same item, wherever it is now,
            // without marking the set changed.
            ReportItem running = set.item(index);
            outcome.mergeNext(runItemTries(running, inputs, summary.started - 1, &record));
            const int now = set.indexOfSerial(serial, index);
            if (now >= 0) {
                set.item(now).RI_LIBRARY = running.RI_LIBRARY;
                set.item(now).RI_REPORT = running.RI_REPORT;
            }
            if (!outcome.lineLogged) {
                record += kCrLf + outcome.logLine;
                if (!outcome.errorText.isEmpty())
                    record += kCrLf + u"!! "_s + outcome.errorText;
            }
            m_view.itemFinished(summary.started - 1, running, outcome);
        }
        // Items deleted before their turn no longer count.
        summary.count = summary.started + pending.remaining();
        summary.failed = outcome.failed;
        summary.canceled = m_cancelRequested.load();
        summary.record = record;
        finishSetRun(summary, setPath, logWritable);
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
        const RunOutcome outcome = RunReportItem(m_access, m_prompter, m_view, copy,
                                                 {.protectedFiles = protectedFiles(setPath)});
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

RunOutcome RunEngine::runItemTries(ReportItem &running, const QList<ProtectedFile> &inputs,
                                   int index, QString *record)
{
    QList<RunOutcome::Try> tries;
    for (;;) {
        RunOutcome outcome =
            RunReportItem(m_access, m_prompter, m_view, running, {.protectedFiles = inputs});
        tries.append({outcome.started, outcome.ended, outcome.errorCode, outcome.errorText});
        outcome.tries = tries;
        const int done = int(tries.size());
        if (outcome.errorCode != 'D' || done > m_retry.retries || m_cancelRequested.load())
            return outcome;
        // Logged before the wait, which may be long and may end in a cancel.
        const QString note =
            u"!! Try %1 of %2 failed on its data source; trying again in %3 s."_s.arg(
                QString::number(done), QString::number(m_retry.retries + 1),
                QString::number(m_retry.waitSeconds));
        *record += kCrLf + outcome.logLine + kCrLf + u"!! "_s + outcome.errorText + kCrLf + note;
        m_view.itemRetrying(index, outcome, note);
        if (!waitBeforeRetry()) {
            outcome.lineLogged = true;
            return outcome;
        }
    }
}

bool RunEngine::waitBeforeRetry()
{
    // The event loop turns meanwhile: the command-line runner's signals reach it there.
    const QDeadlineTimer deadline(qint64(m_retry.waitSeconds) * 1000);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_cancelRequested.load() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(50);
    if (!m_cancelRequested.load() && !deadline.hasExpired())
        loop.exec();
    return !m_cancelRequested.load();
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
        const RunOutcome outcome =
            RunReportItem(m_access, m_prompter, m_view, copy, {.preview = true});
        if (outcome.failed)
            m_prompter.inform(outcome.errorText, PromptIcon::Exclamation);
    } catch (...) {
        m_prompter.inform(describeFailure(std::current_exception()).description);
    }
}

} // namespace orv
