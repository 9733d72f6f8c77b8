/*
 * Replaces the handlers for SIGINT, SIGTERM and SIGHUP while a StopSignals lives, and restores the
 * previous ones when it is destroyed. The handler calls the cancel routine and writes one byte to
 * a nonblocking pipe. A QSocketNotifier on the read end drains the pipe from the event loop and
 * then calls endRunning there. The handler and the instance share file-level globals, so only one
 * instance at a time can hold them.
 */
#include "stopsignals.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orv::cli {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The handler may only touch what is safe in a signal handler: the cancel routine and the
// write end of the pipe, whose other end the event loop watches.
std::atomic<void (*)()> g_cancel{nullptr};
std::atomic<int> g_wakeFd{-1};
std::array<struct sigaction, kStopSignals.size()> g_previous{};

extern "C" void onStopSignal(int)
{
    // errno is saved and restored because write may change it under the interrupted code.
    const int savedErrno = errno;
    if (void (*cancel)() = g_cancel.load())
        cancel();
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(void (*cancel)(), std::function<void()> endRunning)
    : m_endRunning(std::move(endRunning))
{
    int fds[2] = {-1, -1};
    // If the pipe cannot be made, signals still call cancel, but endRunning never runs.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this, fd = fds[0]] {
            char bytes[16];
            // Reads until the nonblocking pipe is empty, so bytes from several signals lead to one
            // call.
            while (::read(fd, bytes, sizeof bytes) > 0) {
            }
            if (m_endRunning)
                m_endRunning();
        });
        g_wakeFd.store(fds[1]);
    }
    g_cancel.store(cancel);
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    // SA_RESETHAND restores the default action after the first delivery, which is why a second
    // signal ends the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals()
{
    // The old handlers come back first, so no handler writes to the pipe after it is closed.
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
    g_cancel.store(nullptr);
    const int writeEnd = g_wakeFd.exchange(-1);
    if (m_notifier) {
        const int readEnd = int(m_notifier->socket());
        m_notifier.reset();
        ::close(readEnd);
    }
    if (writeEnd >= 0)
        ::close(writeEnd);
}

} // namespace orv::cli
