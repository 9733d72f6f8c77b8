#pragma once

#include "runreportitem.h"

#include <QString>
#include <atomic>

namespace orv {

class Prompter;
class ReportSet;
class RunView;
class RuntimeAccess;
struct AppSettings;
struct ViewerLauncher;

// The three run commands without their window: running the whole set, one report, and a
// preview. The window's side (buttons, pointer, focus, status line) goes through a RunView;
// messages and questions through the Prompter; records to the set's log.
class RunEngine final
{
public:
    RunEngine(RuntimeAccess &access, Prompter &prompter, RunView &view,
              const AppSettings &settings);
    ~RunEngine();
    Q_DISABLE_COPY_MOVE(RunEngine)

    // True while RunReportSet or RunSelectedReport works; the enabling rules read it.
    bool RunInProgress() const { return m_runInProgress; }

    // The Cancel button: the set run stops before its next item. Safe to call from a
    // signal handler.
    void requestCancel() { m_cancelRequested.store(true); }
    bool CancelRequested() const { return m_cancelRequested.load(); }

    // false: after a run with errors the log viewer is not offered (the command-line
    // runner has no one to answer and no screen to show it on).
    void setOfferLogViewer(bool offer) { m_offerLogViewer = offer; }
    // How the viewer is started; the system's way unless replaced (tests).
    void setViewerLauncher(const ViewerLauncher &launcher);

    // How a set run tries an item again whose data source could not be opened or whose
    // connection dropped (error code "D"); never an item that failed for another reason.
    struct RetryPolicy
    {
        int retries = 0;     // extra tries after the first
        int waitSeconds = 0; // before each extra try; a cancel ends the wait at once
    };
    void setRetryPolicy(const RetryPolicy &policy) { m_retry = policy; }
    // The next set run runs only the items at these places (0-based, as the set stands when
    // the run starts); an empty list runs them all.
    void setOnlyItems(const QList<int> &places) { m_onlyItems = places; }

    // What a set run did, for callers that report it further (the command-line runner).
    struct SetRunSummary
    {
        int started = 0; // items whose run began
        int count = 0;   // items run plus those still waiting (deleted ones not counted)
        bool failed = false;
        bool canceled = false;
        bool logFailed = false; // the record could not be appended to the log
        QString record;         // the run record as logged (without its final line end)
    };

    SetRunSummary RunReportSet(ReportSet &set);
    // `selectedRow` is the row selected in the report list, -1 when none.
    void RunSelectedReport(ReportSet &set, int selectedRow);
    void PreviewSelectedReport(ReportSet &set, int selectedRow);

    // A run command reached while another one works (the event loop turns while a report
    // runs) is refused with this message.
    static const QString kBusyMessage;
    // A run or preview is under way.
    bool busy() const { return m_depth > 0; }

    // The files of a set that its items' outputs must never replace: the set file and its
    // log (none for an untitled set).
    static QList<ProtectedFile> protectedFiles(const QString &setPath);

private:
    // Appends the record; false when it could not be written (the user has been told).
    bool appendToLog(const QString &setPath, const QString &record, bool failed);
    bool refuseNestedRun();
    // Whether the set's log can be written; when not, the user is told once, before the
    // first item. An untitled set has no log.
    bool canLog(const QString &setPath);
    // The end of a set run: the cancel message, then the record to the log (or, for an
    // untitled set with errors, the offer to show it).
    void finishSetRun(SetRunSummary &summary, const QString &setPath, bool logWritable);
    // Runs one item of a set, again while its data source fails and the policy allows; the
    // lines of the tries that are run again go to `record`.
    RunOutcome runItemTries(ReportItem &running, const QList<ProtectedFile> &inputs, int index,
                            QString *record);
    // The wait before another try; false when the run was cancelled meanwhile.
    bool waitBeforeRetry();

    RuntimeAccess &m_access;
    Prompter &m_prompter;
    RunView &m_view;
    const AppSettings &m_settings;
    ViewerLauncher *m_launcher;
    bool m_runInProgress = false;
    std::atomic<bool> m_cancelRequested{false};
    bool m_offerLogViewer = true;
    int m_depth = 0;
    RetryPolicy m_retry;
    QList<int> m_onlyItems;
};

} // namespace orv
