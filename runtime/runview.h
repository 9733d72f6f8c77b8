#pragma once

#include <QString>

namespace orv {

struct ReportItem;
struct RunOutcome;

// The window's side of a run: the main window implements it, the command-line runner
// prints with it, tests record it. Every call has a no-op default.
class RunView
{
public:
    virtual ~RunView() = default;

    // The main window's status line (WriteStatus).
    virtual void WriteStatus(const QString & /*text*/) {}
    // Mouse pointer: the hourglass while true, the default pointer when false.
    virtual void setBusy(bool /*busy*/) {}
    // Swaps the Run Set and Cancel buttons (SwitchRun_Cancel); it yields to the event loop
    // once when Cancel is shown.
    virtual void SwitchRun_Cancel() {}
    virtual void EnableControls() {}
    virtual void focusReportList() {}

    // A set run is about to start item `index` of `count` (0-based).
    virtual void itemStarting(int /*index*/, int /*count*/) {}
    // A try of item `index` failed on its data source and the set run waits to try again:
    // the failed try (its log line and error) and `note`, as the log receives them.
    virtual void itemRetrying(int /*index*/, const RunOutcome & /*failedTry*/,
                              const QString & /*note*/)
    {
    }
    // A set run finished item `index` (the copy that ran, with the names the runtime gave
    // back): its log line, times and, after a failure, its error code and text.
    virtual void itemFinished(int /*index*/, const ReportItem & /*item*/,
                              const RunOutcome & /*outcome*/)
    {
    }
};

} // namespace orv
