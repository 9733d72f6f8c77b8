#include "runengine.h"

#include "appsettings.h"
#include "prompter.h"
#include "reportset.h"
#include "runlog.h"
#include "runtimeaccess.h"
#include "runview.h"

using namespace Qt::StringLiterals;

namespace orv {

namespace {
// The name of a set that was never read from or written to a file; it has no log.
constexpr auto kUntitled = "Untitled.ovs"_L1;
const QString kCrLf = u"\r\n"_s;
} // namespace

RunEngine::RunEngine(RuntimeAccess &access, Prompter &prompter, RunView &view,
                     const AppSettings &settings)
    : m_access(access)
    , m_prompter(prompter)
    , m_view(view)
    , m_settings(settings)
    , m_launcher(new ViewerLauncher(ViewerLauncher::system()))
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

bool RunEngine::appendToLog(const ReportSet &set, const QString &record, bool failed)
{
    const LogResult logged = LogMsg(set.FilePath, record);
    if (!logged.ok())
        m_prompter.inform(logged.error); // the record is lost; the run's other steps go on
    if (failed && m_offerLogViewer) {
        const PromptAnswer answer =
            m_prompter.ask(Prompt{u"Errors occurred."_s + kCrLf + kCrLf + u"View log file?"_s,
                                  u"Orvanta"_s, PromptIcon::Exclamation, PromptButtons::YesNo,
                                  PromptAnswer::Yes});
        if (answer == PromptAnswer::Yes
            && OpenLogFile(set.FilePath, m_settings.LogViewer, m_prompter, *m_launcher)
            && m_launcher->sendEndKey)
            m_launcher->sendEndKey();
    }
    return logged.ok();
}

RunEngine::SetRunSummary RunEngine::RunReportSet(ReportSet &set)
{
    SetRunSummary summary;
    m_view.setBusy(true);
    m_runInProgress = true;
    m_view.SwitchRun_Cancel();
    m_view.EnableControls();
    m_view.focusReportList();

    QString record = kCrLf + u"Set="_s + set.FilePath;
    summary.count = set.ItemCount;
    if (set.ItemCount <= 0) {
        m_prompter.inform(u"No reports to run"_s);
    } else {
        RunOutcome outcome;
        for (int i = 0; i < set.ItemCount; ++i) {
            if (m_cancelRequested.load()) {
                record += kCrLf + u"!! Set canceled."_s;
                break;
            }
            ++summary.started;
            outcome.errorText.clear();
            m_view.itemStarting(i, set.ItemCount);
            // The event loop turns while the report runs, so commands may add or remove
            // items and the storage may move: run a copy, then hand the library and
            // report names that the runtime gave back to the item, without marking the
            // set changed.
            ReportItem running = set.item(i);
            RunReportItem(m_access, m_prompter, m_view, running, false, outcome);
            if (i < set.ItemCount) {
                set.item(i).RI_LIBRARY = running.RI_LIBRARY;
                set.item(i).RI_REPORT = running.RI_REPORT;
            }
            record += kCrLf + outcome.logLine;
            if (!outcome.errorText.isEmpty())
                record += kCrLf + u"!! "_s + outcome.errorText;
            m_view.itemFinished(i, outcome);
        }
        summary.failed = outcome.failed;
        summary.canceled = m_cancelRequested.load();
        if (summary.canceled)
            m_prompter.inform(u"Set canceled after %1 of %2 reports."_s.arg(summary.started)
                                  .arg(summary.count),
                              PromptIcon::Information);
        if (set.FilePath != kUntitled) {
            summary.logFailed = !appendToLog(set, record, summary.failed);
        } else if (summary.failed) {
            const PromptAnswer answer = m_prompter.ask(
                Prompt{u"Errors occurred in set."_s + kCrLf + kCrLf
                           + u"Log entries are not made for Untitled.set."_s + kCrLf
                           + u"Click OK to view the log entry for this set."_s,
                       u"Orvanta"_s, PromptIcon::Exclamation, PromptButtons::OkCancel,
                       PromptAnswer::Ok});
            if (answer == PromptAnswer::Ok)
                m_prompter.inform(record);
        }
    }
    summary.record = record;

    m_runInProgress = false;
    m_view.SwitchRun_Cancel();
    m_cancelRequested.store(false);
    m_view.EnableControls();
    m_view.setBusy(false);
    return summary;
}

void RunEngine::RunSelectedReport(ReportSet &set, int selectedRow)
{
    m_view.setBusy(true);
    m_runInProgress = true;
    m_view.EnableControls();

    if (selectedRow < 0 || selectedRow >= set.ItemCount) {
        m_prompter.inform(u"No report selected"_s);
    } else {
        QString record = kCrLf + u"Individual report from "_s + set.FilePath;
        // A copy: the item in the set keeps its printer, library and report names.
        ReportItem copy = set.item(selectedRow);
        copy.Printer = u"?"_s;
        RunOutcome outcome;
        RunReportItem(m_access, m_prompter, m_view, copy, false, outcome);
        if (set.FilePath != kUntitled) {
            record += kCrLf + outcome.logLine;
            if (!outcome.errorText.isEmpty())
                record += kCrLf + u"!! "_s + outcome.errorText;
            appendToLog(set, record, outcome.failed);
        } else if (outcome.failed) {
            m_prompter.inform(outcome.errorText, PromptIcon::Exclamation, u"Report Error"_s);
        }
    }

    m_runInProgress = false;
    m_view.EnableControls();
    m_view.setBusy(false);
}

void RunEngine::PreviewSelectedReport(ReportSet &set, int selectedRow)
{
    m_view.setBusy(true);
    if (selectedRow < 0 || selectedRow >= set.ItemCount) {
        m_prompter.inform(u"No report selected"_s);
    } else {
        ReportItem copy = set.item(selectedRow);
        copy.RI_PRINTER = 'D';
        RunOutcome outcome;
        RunReportItem(m_access, m_prompter, m_view, copy, true, outcome);
        if (outcome.failed)
            m_prompter.inform(outcome.errorText, PromptIcon::Exclamation);
    }
    m_view.setBusy(false);
}

} // namespace orv
