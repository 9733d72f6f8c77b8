#include "viewerprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orv {

bool startViewerProcess(const QString &program, const QStringList &arguments, int *errorNumber,
                        qint64 *pid)
{
    // Everything the child needs is made before fork: after it only async-signal-safe
    // calls are allowed (the program has other threads).
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(arguments.size()) + 1);
    bytes.push_back(path);
    for (const QString &argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // exec's errno comes back through a pipe that exec closes: no bytes mean it started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        if (errorNumber)
            *errorNumber = errno;
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        if (errorNumber)
            *errorNumber = code;
        return false;
    }
    if (child == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != STDIN_FILENO) {
            ::dup2(null, STDIN_FILENO);
            ::close(null);
        }
        // Every descriptor from 3 on closes, except the report pipe (closed by exec).
        if (report[1] > 3)
            ::close_range(3, unsigned(report[1]) - 1, 0);
        ::close_range(unsigned(report[1]) + 1, ~0U, 0);
        ::execv(path.constData(), argv.data());
        const int code = errno;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &code, sizeof code);
        ::_exit(127);
    }
    ::close(report[1]);
    int code = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof code)) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (errorNumber)
            *errorNumber = code;
        return false;
    }
    if (pid)
        *pid = child;
    return true;
}

void watchViewerExit(qint64 pid, std::function<void(bool failed)> ended)
{
    // Owned by the application, so nothing is left behind at exit; the viewer goes on.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, ended = std::move(ended)] {
        int status = 0;
        const pid_t r = ::waitpid(pid_t(pid), &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR))
            return;
        timer->stop();
        timer->deleteLater();
        // Reaped by someone else (r < 0): nothing is known of how it ended.
        const bool failed = r == pid_t(pid) && (!WIFEXITED(status) || WEXITSTATUS(status) != 0);
        if (ended)
            ended(failed);
    });
    timer->start();
}

} // namespace orv
