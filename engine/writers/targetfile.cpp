#include "targetfile.h"

#include "messagefit.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {
constexpr qsizetype BufferLimit = 64 * 1024;

// The text of a device that was given no reason.
bool noReason(const QString &text)
{
    static const QString unknown = QFile().errorString();
    return text.isEmpty() || text == unknown;
}
} // namespace

QString FileErrorReason(const QFileDevice &file, int error)
{
    if (!noReason(file.errorString()))
        return file.errorString();
    if (error != 0)
        return qt_error_string(error);
    return u"the system gave no reason"_s;
}

bool CommitSaveFile(QSaveFile &file, QString *reason)
{
    errno = 0;
    // After a failed write, flush() has nothing left to write and succeeds: error() tells.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *reason = FileErrorReason(file, errno);
        file.cancelWriting();
        file.commit(); // after cancelWriting this only removes the temporary file
        return false;
    }
    errno = 0;
    if (file.commit())
        return true;
    *reason = FileErrorReason(file, errno);
    return false;
}

TargetFile::~TargetFile()
{
    cancel();
}

bool TargetFile::open(const QString &targetPath)
{
    cancel();
    m_error.clear();
    m_written = 0;
    m_path = QDir::toNativeSeparators(targetPath);
    if (targetPath.isEmpty())
        return failed(u"No output file name was given."_s);
    const QFileInfo info(targetPath);
    if (info.isDir())
        return failed(u"The output file %1 is a folder."_s);
    if (!info.absoluteDir().exists())
        return failed(u"The folder of the output file %1 does not exist."_s);
    m_file = std::make_unique<QSaveFile>(targetPath);
    // Never fall back to writing the target in place: that is what leaves half a file.
    m_file->setDirectWriteFallback(false);
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = FileErrorReason(*m_file, errno);
        m_file.reset();
        return failed(u"Cannot create the output file %1: "_s, reason);
    }
    m_buffer.reserve(BufferLimit + 4096);
    return true;
}

bool TargetFile::write(const QByteArray &bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool TargetFile::write(const char *data, qsizetype size)
{
    if (!m_file)
        return false;
    m_buffer.append(data, size);
    m_written += size;
    return m_buffer.size() < BufferLimit || flush();
}

bool TargetFile::flush()
{
    if (m_buffer.isEmpty())
        return true;
    errno = 0;
    if (m_file->write(m_buffer) != m_buffer.size())
        return failed(u"Cannot write the output file %1: "_s, FileErrorReason(*m_file, errno));
    m_buffer.clear();
    return true;
}

bool TargetFile::patch(qint64 offset, const QByteArray &bytes)
{
    if (!m_file || !flush())
        return false;
    errno = 0;
    if (!m_file->seek(offset) || m_file->write(bytes) != bytes.size() || !m_file->seek(m_written))
        return failed(u"Cannot write the output file %1: "_s, FileErrorReason(*m_file, errno));
    return true;
}

bool TargetFile::commit()
{
    if (!m_file || !flush())
        return false;
    QString reason;
    const bool committed = CommitSaveFile(*m_file, &reason);
    m_file.reset();
    return committed || failed(u"Cannot save the output file %1: "_s, reason);
}

void TargetFile::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file->commit(); // after cancelWriting this only removes the temporary file
        m_file.reset();
    }
    m_buffer.clear();
}

bool TargetFile::failed(const QString &pattern, const QString &reason)
{
    // The reason goes into the pattern as it is (it never holds "%1"); only the path is
    // shortened, so the reason survives the message buffer's cut.
    if (m_error.isEmpty())
        m_error = engine::fitPaths(pattern + reason, {m_path}, engine::kRunMessageBytes);
    if (m_file) {
        m_file->cancelWriting();
        m_file->commit();
        m_file.reset();
    }
    return false;
}

} // namespace orv::writers
