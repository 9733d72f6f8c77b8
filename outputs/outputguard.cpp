#include "outputguard.h"

#include "messagefit.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::engine {
namespace {

std::optional<QString> realPath(const QString &path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return QFile::decodeName(resolved.get());
}

// Where a write to path lands: the file itself with every link followed, or, while it does
// not exist, its name in the resolved folder. nullopt when even the folder is missing.
std::optional<QString> landingPath(const QString &path)
{
    if (auto resolved = realPath(path))
        return resolved;
    if (errno != ENOENT)
        return std::nullopt;
    const QFileInfo info(path);
    const auto folder = realPath(info.path());
    if (!folder)
        return std::nullopt;
    return *folder + (folder->endsWith(u'/') ? QString() : QStringLiteral("/")) + info.fileName();
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when any lock stands on the file that a whole-file write lock of ours would meet.
// An open-file-description lock conflicts with every other open file description, even
// one of this process: a set that this program itself holds open counts as well.
bool lockedByAnyone(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false; // not readable: nothing to ask; the writer meets the permissions
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0; // to the end of the file, however far it grows
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

} // namespace

std::optional<QString> refuseOutputFile(const QString &outputPath, const QList<ReportInput> &inputs)
{
    const auto landing = landingPath(outputPath);
    struct stat target = {};
    if (!landing || ::stat(QFile::encodeName(*landing).constData(), &target) != 0)
        return std::nullopt; // a new file: nothing it could replace
    // The message names the path as given and, when links lead elsewhere, where they lead.
    const bool moved = *landing != outputPath;
    const auto refuse = [&](const QString &what) {
        return fitPaths(moved ? QStringLiteral("Output file %1 (%2) is ") + what
                              : QStringLiteral("Output file %1 is ") + what,
                        {outputPath, *landing}, kRunMessageBytes);
    };
    if (S_ISDIR(target.st_mode))
        return refuse(QStringLiteral("a folder"));
    if (!S_ISREG(target.st_mode))
        return refuse(QStringLiteral("not a plain file (a device, pipe or socket)"));
    for (const ReportInput &input : inputs) {
        struct stat source = {};
        if (input.path.isEmpty() ||
            ::stat(QFile::encodeName(input.path).constData(), &source) != 0 ||
            !sameFile(source, target))
            continue;
        return fitPaths(QStringLiteral("Output file %1 would overwrite ") + input.what +
                            QStringLiteral(" %2"),
                        {outputPath, input.path}, kRunMessageBytes);
    }
    if (lockedByAnyone(*landing))
        return refuse(
            QStringLiteral("locked by a program that has it open (an open or running set)"));
    return std::nullopt;
}

std::optional<QString> unwritableOutputFile(const QString &outputPath)
{
    const QFileInfo info(outputPath);
    const QString folder = info.absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const auto refuse = [&](const QString &pattern) {
        return fitPaths(pattern, {outputPath}, kRunMessageBytes);
    };
    struct stat st = {};
    if (::stat(nativeFolder.constData(), &st) != 0) {
        if (errno == ENOENT)
            return refuse(QStringLiteral("The folder of output file %1 does not exist"));
        return refuse(QStringLiteral("The folder of output file %1 cannot be used: ") +
                      qt_error_string(errno));
    }
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("The folder of output file %1 is not a folder"));
    const qsizetype nameBytes = QFile::encodeName(info.fileName()).size();
    const long nameMax = ::pathconf(nativeFolder.constData(), _PC_NAME_MAX);
    const long limit = (nameMax > 0 ? nameMax : NAME_MAX) - kTemporaryNameExtra;
    if (nameBytes > limit)
        return refuse(QStringLiteral("The name of output file %1 is too long: ") +
                      QString::number(nameBytes) + QStringLiteral(" bytes, at most ") +
                      QString::number(limit) + QStringLiteral(" here"));
    if (QFile::encodeName(outputPath).size() + kTemporaryNameExtra >= PATH_MAX)
        return refuse(QStringLiteral("The path of output file %1 is too long"));
    // An unnamed file in the folder: made where the output would be, gone when closed.
    const int fd = ::open(nativeFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    int error = errno;
    // File systems without unnamed files: the permission test has to do.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
        if (::access(nativeFolder.constData(), W_OK | X_OK) == 0)
            return std::nullopt;
        error = errno;
    }
    return refuse(QStringLiteral("Output file %1 cannot be created: ") + qt_error_string(error));
}

} // namespace orv::engine
