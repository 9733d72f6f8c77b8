#include "outputfile.h"

#include <QDir>
#include <QFileInfo>

namespace orv::engine {

bool OutputFile::open(const QString &path)
{
    m_error.clear();
    m_buffer.clear();
    m_buffer.reserve(kFlushSize + 4096);
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        m_error = QStringLiteral("The folder of %1 does not exist").arg(path);
        return false;
    }
    m_file.setFileName(path);
    // Never write straight into the target: a failed run must not leave half a file.
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Cannot write %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_open = true;
    return true;
}

void OutputFile::flush()
{
    if (!m_open || m_buffer.empty())
        return;
    if (m_file.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size())
        && m_error.isEmpty())
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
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
    if (!m_file.commit()) {
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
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
