#include "tempfiles.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

constexpr char kPrefix[] = "ORV";
constexpr int kUniqueLength = 6; // the XXXXXX of mkstemp

bool isTempFileName(const char *name)
{
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    const char *unique = name + sizeof kPrefix - 1;
    for (int i = 0; i < kUniqueLength; ++i) {
        const char c = unique[i];
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return unique[kUniqueLength] == '\0';
}

} // namespace

int createTempFile(const QByteArray &folder, QByteArray &path)
{
    QByteArray pattern = folder.isEmpty() ? QByteArray(".") : folder;
    if (!pattern.endsWith('/'))
        pattern += '/';
    pattern += kPrefix;
    pattern += QByteArray(kUniqueLength, 'X');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // mkostemp asks for 0600 but the umask could take more away; the owner must be able to
    // write it, and nobody else may read it.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    path = pattern;
    return fd;
}

int removeStaleTempFiles(const QString &folder, std::chrono::seconds minimumAge)
{
    const QByteArray native = folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder);
    const int dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &now);
    const uid_t me = ::geteuid();
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTempFileName(entry->d_name))
            continue;
        struct stat st
        {
        };
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me ||
            (st.st_mode & 07777) != (S_IRUSR | S_IWUSR) || st.st_nlink != 1)
            continue;
        // A file at work is written to until just before it is renamed into place, so its
        // last write tells its age.
        if (now.tv_sec - st.st_mtim.tv_sec < minimumAge.count())
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir); // closes dirFd too
    return removed;
}

bool writeAllBytes(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n == 0) {
            errno = EIO;
            return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace orv
