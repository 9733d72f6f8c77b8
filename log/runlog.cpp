#include "runlog.h"

#include "prompter.h"
#include "tempfiles.h"
#include "viewerprocess.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

using Kind = LogEvent::Kind;
using Reason = LogEvent::Reason;

// Closes a descriptor when it leaves scope.
struct Fd
{
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int release()
    {
        const int value = fd;
        fd = -1;
        return value;
    }
};

// Opens `path` with `flags` and holds an exclusive flock on it. Retries when the path was
// replaced (by a purge) between the open and the lock, so that the lock always covers the
// file that the path names now. A path that is a symbolic link is never followed (ELOOP):
// a link planted in the log's place would make every run write to, and every purge
// replace, whatever file it names. O_NONBLOCK keeps a pipe in its place from hanging the
// open. -1 with errno set on failure.
int openLocked(const QByteArray &path, int flags)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        Fd fd(::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
        if (fd.fd < 0)
            return -1;
        while (::flock(fd.fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return -1;
        }
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd.fd, &held) != 0)
            return -1;
        if (::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            return fd.release();
    }
    errno = EAGAIN;
    return -1;
}

bool isSymLink(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Bytes that a write to `fd` may still take, or -1 when the file system does not say.
qint64 freeSpace(int fd)
{
    struct statvfs fs
    {
    };
    if (::fstatvfs(fd, &fs) != 0 || fs.f_blocks == 0)
        return -1;
    // The blocks kept back for root are open to root.
    const fsblkcnt_t blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return qint64(blocks) * qint64(fs.f_frsize);
}

} // namespace

QString LogFileName(const QString &setFilePath)
{
    const qsizetype slash = setFilePath.lastIndexOf(u'/');
    QString folder;
    QString name = setFilePath;
    if (slash > 0) {
        folder = setFilePath.left(slash);
        name = setFilePath.mid(slash + 1);
    }
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return folder + u'/' + name + u".log"_s;
}

LogResult checkLogWritable(const QString &setFilePath)
{
    const QString logPath = LogFileName(setFilePath);
    const QByteArray path = QFile::encodeName(logPath);
    auto failed = [&logPath](Reason reason, int errorNumber = 0) {
        return LogResult{LogEvent{.kind = Kind::NotWritable,
                                  .path = logPath,
                                  .reason = reason,
                                  .errorNumber = errorNumber}};
    };
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return failed(Reason::SymbolicLink);
        if (!S_ISREG(st.st_mode))
            return failed(Reason::NotRegularFile);
        if (::access(path.constData(), W_OK) != 0)
            return failed(Reason::SystemError, errno);
        return {};
    }
    if (errno != ENOENT)
        return failed(Reason::SystemError, errno);
    const QByteArray folder = QFile::encodeName(QFileInfo(logPath).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return failed(Reason::SystemError, errno);
    return {};
}

LogResult LogMsg(const QString &setFilePath, const QString &record)
{
    const QString logPath = LogFileName(setFilePath);
    const QByteArray path = QFile::encodeName(logPath);
    const QByteArray bytes = (record + u"\r\n"_s).toUtf8();
    auto failed = [&logPath](Reason reason, int errorNumber = 0, int leftErrorNumber = 0) {
        return LogResult{LogEvent{.kind = Kind::RecordLost,
                                  .path = logPath,
                                  .reason = reason,
                                  .errorNumber = errorNumber,
                                  .leftErrorNumber = leftErrorNumber}};
    };

    Fd fd(openLocked(path, O_WRONLY | O_APPEND | O_CREAT));
    if (fd.fd < 0) {
        const int code = errno;
        if (code == ELOOP && isSymLink(path))
            return failed(Reason::SymbolicLink);
        if (code == ENXIO)
            return failed(Reason::NotRegularFile); // a pipe without a reader
        return failed(Reason::SystemError, code);
    }
    struct stat st
    {
    };
    if (::fstat(fd.fd, &st) != 0)
        return failed(Reason::SystemError, errno);
    if (!S_ISREG(st.st_mode))
        return failed(Reason::NotRegularFile);

    // The record goes in whole or not at all: a torn one would have the next run's record
    // glued onto it. The lock keeps other writers out, so the log ends at `before` until
    // this write.
    const off_t before = st.st_size;
    const qint64 space = freeSpace(fd.fd);
    if (space >= 0 && space < bytes.size())
        return failed(Reason::SystemError, ENOSPC);
    ssize_t written;
    do {
        written = ::write(fd.fd, bytes.constData(), size_t(bytes.size()));
    } while (written < 0 && errno == EINTR);
    if (written != bytes.size()) {
        // A short write is a full disk or the file size limit; no second write asks which,
        // since past the limit that write would raise SIGXFSZ before the cut below.
        int code = errno;
        if (written >= 0) {
            const qint64 left = freeSpace(fd.fd);
            code = left >= 0 && left < bytes.size() - written ? ENOSPC : EFBIG;
        }
        if (::ftruncate(fd.fd, before) != 0)
            return failed(Reason::SystemError, code, errno);
        return failed(Reason::SystemError, code);
    }
    if (::close(fd.release()) != 0)
        return failed(Reason::SystemError, errno);
    return {};
}

ViewerLauncher ViewerLauncher::system()
{
    ViewerLauncher launcher;
    launcher.findProgram = [](const QString &program) -> QString {
        if (program.contains(u'/')) {
            const QFileInfo info(program);
            return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
        }
        return QStandardPaths::findExecutable(program);
    };
    launcher.startDetached = startViewerProcess;
    launcher.watchExit = watchViewerExit;
    launcher.sendEndKey = sendEndKeyToViewer;
    return launcher;
}

QStringList endKeyCommand(const QString &xdotool, qint64 pid, int seconds)
{
    // timeout ends the search when the window never comes (a viewer that hands the file to
    // another process, or one that shows no window); then no key is sent at all.
    return {u"timeout"_s,
            QString::number(seconds),
            xdotool,
            u"search"_s,
            u"--sync"_s,
            u"--onlyvisible"_s,
            u"--pid"_s,
            QString::number(pid),
            u"windowactivate"_s,
            u"--sync"_s,
            u"%1"_s,
            u"key"_s,
            u"--clearmodifiers"_s,
            u"ctrl+End"_s};
}

void sendEndKeyToViewer(qint64 pid)
{
    if (pid <= 0 || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    const QString timeout = QStandardPaths::findExecutable(u"timeout"_s);
    if (xdotool.isEmpty() || timeout.isEmpty())
        return;
    QStringList command = endKeyCommand(xdotool, pid);
    command.removeFirst();
    QProcess::startDetached(timeout, command);
}

bool OpenLogFile(const QString &setFilePath, const QString &viewerSetting, Prompter &prompter,
                 const ViewerLauncher &launcher, qint64 *viewerPid)
{
    const QString logPath = LogFileName(setFilePath);
    if (!QFileInfo(logPath).isFile()) {
        prompter.tell(LogEvent{.kind = Kind::LogMissing, .path = logPath});
        return false;
    }
    QStringList arguments = QProcess::splitCommand(viewerSetting);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const QString found = program.isEmpty() ? QString() : launcher.findProgram(program);
    if (found.isEmpty()) {
        if (launcher.showFallback && launcher.showFallback(logPath))
            return false;
        prompter.tell(
            LogEvent{.kind = Kind::ViewerMissing, .path = logPath, .viewer = viewerSetting});
        return false;
    }
    arguments.append(logPath);
    int errorNumber = 0;
    qint64 pid = 0;
    if (!launcher.startDetached(found, arguments, &errorNumber, &pid)) {
        if (launcher.showFallback && launcher.showFallback(logPath))
            return false;
        prompter.tell(
            LogEvent{.kind = Kind::ViewerFailed, .path = logPath, .errorNumber = errorNumber});
        return false;
    }
    if (viewerPid)
        *viewerPid = pid;
    if (launcher.watchExit && launcher.showFallback)
        launcher.watchExit(pid, [fallback = launcher.showFallback, logPath](bool failed) {
            if (failed)
                fallback(logPath);
        });
    if (launcher.sendEndKey)
        launcher.sendEndKey(pid);
    return true;
}

namespace {

// Copies lines from `in` (positioned at the cut point) to `out`: first everything up to
// and including the next LF is dropped, so that no partial line survives; then every line
// is written with CR LF, whether it ended with CR LF, a bare LF or (the last one) nothing.
// Streams in fixed blocks. 0 on success, else the system's error number.
int copyKeptLines(int in, int out)
{
    constexpr size_t kBlock = 64 * 1024;
    // On the heap, only while a purge runs: as a static thread_local it sat in the programs'
    // TLS image, zeroed (16 fresh pages) at every start and in every thread.
    const std::unique_ptr<char[]> buffer(new char[kBlock]);
    char *const block = buffer.get();
    QByteArray pending; // output waiting to be written, flushed in blocks
    pending.reserve(qsizetype(kBlock) + 2);
    bool skipping = true;
    bool pendingCr = false; // a CR that may be the first half of CR LF
    bool lineOpen = false;  // bytes of the current line have gone out
    auto flush = [&]() -> bool {
        if (!writeAllBytes(out, pending))
            return false;
        pending.resize(0);
        return true;
    };
    for (;;) {
        const ssize_t got = ::read(in, block, kBlock);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        const char *p = block;
        const char *end = block + got;
        if (skipping) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(got)));
            if (!lf)
                continue;
            skipping = false;
            p = lf + 1;
        }
        while (p < end) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = lf ? lf : end;
            if (stop > p && pendingCr) {
                pending.append('\r'); // a CR inside a line stays as it was
                pendingCr = false;
            }
            const char *content = stop;
            if (content > p && content[-1] == '\r') {
                --content;
                if (!lf)
                    pendingCr = true; // may pair with an LF in the next block
            }
            pending.append(p, content - p);
            if (stop > p)
                lineOpen = true;
            if (lf) {
                pending.append("\r\n", 2);
                pendingCr = false;
                lineOpen = false;
                p = lf + 1;
            } else {
                p = end;
            }
            if (pending.size() >= qsizetype(kBlock) && !flush())
                return errno;
        }
    }
    if (lineOpen || pendingCr)
        pending.append("\r\n", 2); // the old last line had no line end
    if (!flush())
        return errno;
    return 0;
}

// Cuts the log `name` back to its newest whole lines, about `target` bytes, through a
// temporary file beside it that is flushed and renamed over it. 0 when done; otherwise the
// system's error number, with the log as it was and the temporary file gone.
int cutToNewestLines(const QByteArray &name, std::int64_t target)
{
    QByteArray tempName;
    auto fail = [&](int error) {
        if (!tempName.isEmpty())
            ::unlink(tempName.constData());
        return error;
    };

    // Held until the new file is in place: writers of the log wait, and then find the new
    // file under the name (see openLocked).
    Fd in(openLocked(name, O_RDONLY));
    if (in.fd < 0)
        return fail(errno);
    struct stat info
    {
    };
    if (::fstat(in.fd, &info) != 0)
        return fail(errno);
    // The log may have grown since the question; the cut counts from its end now.
    const std::int64_t now = info.st_size;

    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? name.left(slash + 1) : QByteArray("./");
    removeStaleTempFiles(QFile::decodeName(folder));
    Fd out(createTempFile(folder, tempName));
    if (out.fd < 0)
        return fail(errno);

    // The kept part starts at byte number L - target counting from 1.
    const std::int64_t skip = std::max<std::int64_t>(0, now - target - 1);
    if (::lseek(in.fd, off_t(skip), SEEK_SET) < 0)
        return fail(errno);
    if (const int copyError = copyKeptLines(in.fd, out.fd); copyError != 0)
        return fail(copyError);
    if (::fsync(out.fd) != 0)
        return fail(errno);
    if (::rename(tempName.constData(), name.constData()) != 0)
        return fail(errno);
    tempName.clear();
    // The log's mode only now, under its own name, so that a purge killed at any moment
    // leaves no temporary file that others can read; and its owner when root purges a
    // user's log (anyone else cannot give a file away: the log becomes theirs).
    [[maybe_unused]] const int owned = ::fchown(out.fd, info.st_uid, info.st_gid);
    ::fchmod(out.fd, info.st_mode & 07777);
    out.reset(); // fsync has put the content on disk: a late close error changes nothing
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd); // the rename itself reaches the disk
    return 0;
}

} // namespace

PurgeOutcome PurgeTextFile(const QString &path, std::int64_t limit, std::int64_t target,
                           Prompter &prompter, bool confirm)
{
    if (path.isEmpty())
        return PurgeOutcome::NotNeeded;
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        return PurgeOutcome::NotNeeded;
    if (S_ISLNK(info.st_mode)) {
        // The purge would put a file of its own in the link's place. Said only when the
        // file it names has reached the limit, when a purge was due.
        struct stat named
        {
        };
        if (::stat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode) ||
            std::int64_t(named.st_size) < limit)
            return PurgeOutcome::NotNeeded;
        prompter.tell(
            LogEvent{.kind = Kind::PurgeFailed, .path = path, .reason = Reason::SymbolicLink});
        return PurgeOutcome::Failed;
    }
    if (!S_ISREG(info.st_mode) || std::int64_t(info.st_size) < limit)
        return PurgeOutcome::NotNeeded;

    if (confirm) {
        const PromptAnswer answer = prompter.tell(LogEvent{.kind = Kind::PurgeQuestion,
                                                           .path = path,
                                                           .size = std::int64_t(info.st_size),
                                                           .target = target});
        if (answer != PromptAnswer::Yes)
            return PurgeOutcome::Declined;
    }
    if (const int error = cutToNewestLines(name, target); error != 0) {
        prompter.tell(LogEvent{.kind = Kind::PurgeFailed, .path = path, .errorNumber = error});
        return PurgeOutcome::Failed;
    }
    return PurgeOutcome::Purged;
}

} // namespace orv
