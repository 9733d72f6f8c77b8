#include "targetfile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {
constexpr qsizetype BufferLimit = 64 * 1024;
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
    if (targetPath.isEmpty())
        return failed(u"No output file name was given."_s);
    const QFileInfo info(targetPath);
    if (info.isDir())
        return failed(
            u"The output file %1 is a folder."_s.arg(QDir::toNativeSeparators(targetPath)));
    if (!info.absoluteDir().exists())
        return failed(u"The folder of the output file %1 does not exist."_s.arg(
            QDir::toNativeSeparators(targetPath)));
    m_file = std::make_unique<QSaveFile>(targetPath);
    // Never fall back to writing the target in place: that is what leaves half a file.
    m_file->setDirectWriteFallback(false);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        return failed(u"Cannot create the output file %1: %2"_s.arg(
            QDir::toNativeSeparators(targetPath), reason));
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
    if (m_file->write(m_buffer) != m_buffer.size())
        return failed(u"Cannot write the output file: %1"_s.arg(m_file->errorString()));
    m_buffer.clear();
    return true;
}

bool TargetFile::patch(qint64 offset, const QByteArray &bytes)
{
    if (!m_file || !flush())
        return false;
    if (!m_file->seek(offset) || m_file->write(bytes) != bytes.size() || !m_file->seek(m_written))
        return failed(u"Cannot write the output file: %1"_s.arg(m_file->errorString()));
    return true;
}

bool TargetFile::commit()
{
    if (!m_file || !flush())
        return false;
    if (!m_file->commit()) {
        const QString reason = m_file->errorString();
        m_file.reset();
        return failed(u"Cannot save the output file: %1"_s.arg(reason));
    }
    m_file.reset();
    return true;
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

bool TargetFile::failed(const QString &what)
{
    if (m_error.isEmpty())
        m_error = what;
    if (m_file) {
        m_file->cancelWriting();
        m_file->commit();
        m_file.reset();
    }
    return false;
}

} // namespace orv::writers
