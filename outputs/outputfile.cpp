#include "outputfile.h"

#include "messagefit.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace orv {

namespace {
// Large enough that writes are few, small enough that a small export does not touch a
// quarter of a megabyte of fresh memory (a page fault for every 4 KiB) for its buffer.
constexpr qsizetype kBufferLimit = 64 * 1024;

// The text of a device that was given no reason.
bool noReason(const QString &text)
{
    static const QString unknown = QFile().errorString();
    return text.isEmpty() || text == unknown;
}

// Puts the temporary file in place of its target. The bytes Qt still buffers are flushed
// and checked first: QSaveFile::commit() alone renames a file whose last write failed (a
// full disk) into place and reports success. False with the system's reason when anything
// failed; the temporary file is removed then.
bool commitSaveFile(QSaveFile &file, QString *reason)
{
    errno = 0;
    // After a failed write, flush() has nothing left to write and succeeds: error() tells.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *reason = fileErrorReason(file, errno);
        file.cancelWriting();
        file.commit(); // after cancelWriting this only removes the temporary file
        return false;
    }
    errno = 0;
    if (file.commit())
        return true;
    *reason = fileErrorReason(file, errno);
    return false;
}

// Flushes a file that someone else wrote and closed to the disk and renames it over the
// target, as QSaveFile::commit() does with its own. False with the system's reason.
bool renameIntoPlace(const QString &from, const QString &to, QString *reason)
{
    const QByteArray source = QFile::encodeName(from);
    const int fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *reason = qt_error_string(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    if (std::rename(source.constData(), QFile::encodeName(to).constData()) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    return true;
}

void removeTemporary(std::unique_ptr<QSaveFile> &file)
{
    if (!file)
        return;
    file->cancelWriting();
    file->commit(); // after cancelWriting this only removes the temporary file
    file.reset();
}
} // namespace

QString fileErrorReason(const QFileDevice &file, int error)
{
    if (!noReason(file.errorString()))
        return file.errorString();
    if (error != 0)
        return qt_error_string(error);
    return u"the system gave no reason"_s;
}

const OutputFile::Wording &OutputFile::outputWording()
{
    static const Wording wording{u"No output file name was given."_s,
                                 u"The output file %1 is a folder."_s,
                                 u"The folder of the output file %1 does not exist."_s,
                                 u"Cannot create the output file %1: "_s,
                                 u"Cannot write the output file %1: "_s,
                                 u"Cannot save the output file %1: "_s,
                                 engine::kRunMessageBytes};
    return wording;
}

const OutputFile::Wording &OutputFile::reportWording()
{
    static const Wording wording{QString(),
                                 QString(),
                                 u"The folder of %1 does not exist"_s,
                                 u"Cannot write %1: "_s,
                                 u"Cannot write %1: "_s,
                                 u"Cannot write %1: "_s,
                                 engine::kRunMessageBytes};
    return wording;
}

OutputFile::~OutputFile()
{
    cancel();
}

bool OutputFile::checkTarget(const QString &targetPath)
{
    cancel();
    m_error.clear();
    m_written = 0;
    m_target = targetPath;
    m_path = QDir::toNativeSeparators(targetPath);
    const QFileInfo info(targetPath);
    if (targetPath.isEmpty() && !m_wording.noName.isEmpty())
        return fail(m_wording.noName);
    if (!m_wording.isFolder.isEmpty() && info.isDir())
        return fail(m_wording.isFolder);
    if (!m_wording.noFolder.isEmpty() && !info.absoluteDir().exists())
        return fail(m_wording.noFolder);
    return true;
}

bool OutputFile::open(const QString &targetPath)
{
    if (!checkTarget(targetPath))
        return false;
    m_file = std::make_unique<QSaveFile>(targetPath);
    // Never fall back to writing the target in place: that is what leaves half a file.
    m_file->setDirectWriteFallback(false);
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = fileErrorReason(*m_file, errno);
        m_file.reset();
        return fail(m_wording.cannotCreate, reason);
    }
    if (!m_buffer)
        m_buffer = std::make_unique_for_overwrite<char[]>(size_t(kBufferLimit));
    return true;
}

bool OutputFile::openByName(const QString &targetPath)
{
    if (!checkTarget(targetPath))
        return false;
    // A target that is a symbolic link stays one, as with QSaveFile: the file it leads to
    // is the one replaced.
    QFileInfo info(targetPath);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    if (info.isSymLink())
        info.setFile(targetPath); // a loop of links: the link itself is replaced
    m_target = info.filePath();
    // The same folder as the file replaced, so that the rename is atomic; a name taken by
    // another run is tried again with the next one.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString path = info.absoluteDir().filePath(
            u"ORV%1.tmp"_s.arg(uint(QRandomGenerator::global()->generate()), 8, 16, QChar(u'0')));
        QFile file(path);
        errno = 0;
        // Created with 0666 less the umask, as QSaveFile creates its own.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_namedPath = path;
            if (info.exists() && !file.setPermissions(info.permissions()))
                return fail(m_wording.cannotCreate, fileErrorReason(file, errno));
            return true;
        }
        if (!QFileInfo::exists(path))
            return fail(m_wording.cannotCreate, fileErrorReason(file, errno));
    }
    return fail(m_wording.cannotCreate, u"no free temporary file name"_s);
}

bool OutputFile::write(const char *data, qsizetype size)
{
    if (!m_file)
        return false;
    if (size <= 0)
        return true;
    m_written += size;
    if (size < kBufferLimit - m_buffered) {
        std::memcpy(m_buffer.get() + m_buffered, data, size_t(size));
        m_buffered += size;
        return true;
    }
    if (!flush())
        return false;
    if (size >= kBufferLimit)
        return writeThrough(data, size);
    std::memcpy(m_buffer.get(), data, size_t(size));
    m_buffered = size;
    return true;
}

bool OutputFile::flush()
{
    const qsizetype size = std::exchange(m_buffered, 0);
    return size == 0 || writeThrough(m_buffer.get(), size);
}

bool OutputFile::writeThrough(const char *data, qsizetype size)
{
    errno = 0;
    if (m_file->write(data, size) != size)
        return fail(m_wording.cannotWrite, fileErrorReason(*m_file, errno));
    return true;
}

bool OutputFile::patch(qint64 offset, const QByteArray &bytes)
{
    if (!m_file || !flush())
        return false;
    errno = 0;
    if (!m_file->seek(offset) || m_file->write(bytes) != bytes.size() || !m_file->seek(m_written))
        return fail(m_wording.cannotWrite, fileErrorReason(*m_file, errno));
    return true;
}

QString OutputFile::deviceFailure() const
{
    return m_file && m_file->error() != QFileDevice::NoError ? fileErrorReason(*m_file, 0)
                                                             : QString();
}

bool OutputFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (!m_file)
        return false;
    errno = 0;
    return m_file->setPermissions(permissions) ||
           fail(m_wording.cannotCreate, fileErrorReason(*m_file, errno));
}

bool OutputFile::commit()
{
    if (!m_namedPath.isEmpty())
        return commitNamed();
    if (!m_file || !flush())
        return false;
    QString reason;
    const bool committed = commitSaveFile(*m_file, &reason);
    m_file.reset();
    return committed || fail(m_wording.cannotSave, reason);
}

bool OutputFile::commitNamed()
{
    QString reason;
    if (!renameIntoPlace(m_namedPath, m_target, &reason))
        return fail(m_wording.cannotSave, reason);
    m_namedPath.clear();
    return true;
}

void OutputFile::cancel()
{
    discard();
    m_buffered = 0;
}

void OutputFile::discard()
{
    removeTemporary(m_file);
    if (!m_namedPath.isEmpty())
        QFile::remove(m_namedPath);
    m_namedPath.clear();
}

QString writeWholeFile(const QString &path, const QByteArray &bytes,
                       QFileDevice::Permissions permissions)
{
    // The whole path in the message, never shortened: these messages have no buffer to fit.
    static const OutputFile::Wording wording{QString(), QString(), QString(), u"%1: "_s,
                                             u"%1: "_s, u"%1: "_s, 0};
    OutputFile file(wording);
    if (file.open(path) && file.setPermissions(permissions) && file.write(bytes) && file.commit())
        return QString();
    return file.errorString();
}

bool OutputFile::fail(const QString &pattern, const QString &reason)
{
    // The reason goes into the pattern as it is (it never holds "%1"); only the path is
    // shortened, so the reason survives the message buffer's cut.
    if (m_error.isEmpty()) {
        if (m_wording.messageBytes > 0)
            m_error = engine::fitPaths(pattern + reason, {m_path}, m_wording.messageBytes);
        else
            m_error = QString(pattern).replace(u"%1"_s, m_path) + reason;
    }
    discard();
    return false;
}

} // namespace orv
