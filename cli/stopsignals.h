#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace orv::cli {

// While it lives, SIGINT (Ctrl+C), SIGTERM (what `systemctl stop` and a unit's timeout send)
// and SIGHUP (a closed terminal) stop the run instead of ending the process: `cancel` runs
// in the handler itself (it must be async-signal-safe: an atomic store), `endRunning` runs
// from the event loop, which the runtime turns while a report runs, so that it may call the
// runtime. A second signal of the same kind ends the process at once, as without a handler.
class StopSignals final
{
public:
    StopSignals(void (*cancel)(), std::function<void()> endRunning);
    ~StopSignals();
    Q_DISABLE_COPY_MOVE(StopSignals)

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_endRunning;
};

} // namespace orv::cli
