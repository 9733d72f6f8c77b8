#include "pathhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

constexpr QChar kSeparator = u'/';

bool statPath(const QString &path, struct stat &st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0;
}

// True when an open-file-description write lock on `fd` would conflict with a lock that
// another description (of this or any process) holds.
bool writeLockConflicts(int fd)
{
    struct flock fl
    {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

} // namespace

bool FileExists(const QString &path)
{
    struct stat st
    {
    };
    return statPath(path, st) && !S_ISDIR(st.st_mode);
}

bool PathExists(const QString &path)
{
    struct stat st
    {
    };
    return statPath(path, st);
}

SplitPathResult SplitPath(const QString &path)
{
    SplitPathResult r;
    const qsizetype last = path.lastIndexOf(kSeparator);
    QString name;
    if (last <= 0) {
        name = path;
    } else {
        r.folder = path.left(last);
        name = path.mid(last + 1);
    }
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0) {
        r.baseName = name;
    } else {
        r.baseName = name.left(dot);
        r.extension = name.mid(dot + 1).trimmed();
    }
    return r;
}

QString GetFileTitle(const QString &path)
{
    if (!path.contains(kSeparator))
        return path;
    const SplitPathResult parts = SplitPath(path);
    return parts.baseName + u'.' + parts.extension;
}

QString ShortenPath(const QString &path, int limit)
{
    const QString t = path.trimmed();
    if (t.size() <= limit)
        return t;
    const QString head = t.left(3) + QStringLiteral("...");
    // The earliest separator at position 5 or later (index 4) whose tail still keeps the
    // result shorter than the limit gives the longest tail.
    for (qsizetype i = t.indexOf(kSeparator, 4); i >= 0; i = t.indexOf(kSeparator, i + 1)) {
        if (head.size() + (t.size() - i) < limit)
            return head + t.mid(i);
    }
    return head;
}

bool isLockedByOther(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool locked = writeLockConflicts(fd);
    ::close(fd);
    return locked;
}

int ReplaceFile(const QString &source, const QString &target)
{
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (FileExists(target)) {
        // The write test of OpenAndLockFile: the target can be opened for appending and no
        // other description holds a lock on it.
        const int fd =
            ::open(nativeTarget.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return 1;
        const bool locked = writeLockConflicts(fd);
        ::close(fd);
        if (locked)
            return 1;
    }
    const QByteArray nativeSource = QFile::encodeName(source);
    if (::rename(nativeSource.constData(), nativeTarget.constData()) == 0) {
        // Make the rename itself durable.
        const QByteArray dir = QFile::encodeName(QFileInfo(target).absolutePath());
        const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return 0;
    }
    // rename() changes nothing when it fails: the target is as it was.
    return 1;
}

} // namespace orv
