#include "outputfile.h"

#include "messagefit.h"
#include "targetfile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace orv::engine {

namespace {
// The path shortened in the middle, so that the reason after it survives the cut of the
// run's message buffer.
QString failure(const QString &pattern, const QString &path, const QString &reason = QString())
{
    return fitPaths(pattern + reason, {path}, kRunMessageBytes);
}
} // namespace

bool OutputFile::open(const QString &path)
{
    m_error.clear();
    m_buffer.clear();
    m_buffer.reserve(kFlushSize + 4096);
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        m_error = failure(QStringLiteral("The folder of %1 does not exist"), path);
        return false;
    }
    m_file.setFileName(path);
    // Never write straight into the target: a failed run must not leave half a file.
    m_file.setDirectWriteFallback(false);
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = failure(QStringLiteral("Cannot write %1: "), path,
                          writers::FileErrorReason(m_file, errno));
        return false;
    }
    m_open = true;
    return true;
}

void OutputFile::flush()
{
    if (!m_open || m_buffer.empty())
        return;
    errno = 0;
    if (m_file.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()) &&
        m_error.isEmpty())
        m_error = failure(QStringLiteral("Cannot write %1: "), m_file.fileName(),
                          writers::FileErrorReason(m_file, errno));
    m_buffer.clear();
}

bool OutputFile::commit()
{
    if (!m_open)
        return false;
    flush();
    if (failed()) {
        cancel();
        return false;
    }
    m_open = false;
    QString reason;
    if (!writers::CommitSaveFile(m_file, &reason)) {
        m_error = failure(QStringLiteral("Cannot write %1: "), m_file.fileName(), reason);
        return false;
    }
    return true;
}

void OutputFile::cancel()
{
    if (!m_open)
        return;
    m_open = false;
    m_buffer.clear();
    m_file.cancelWriting();
    m_file.commit(); // with writing cancelled this only removes the temporary file
}

} // namespace orv::engine
