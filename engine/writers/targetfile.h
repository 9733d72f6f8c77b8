#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace orv::writers {

// The target file of a writer: bytes go to a temporary file beside the target (through
// QSaveFile) and only commit() renames it into place. Writes are gathered in a buffer of
// about 64 KiB so that a writer may hand over small pieces. Destroying an uncommitted
// TargetFile removes the temporary file.
class TargetFile final
{
public:
    TargetFile() = default;
    ~TargetFile();
    Q_DISABLE_COPY_MOVE(TargetFile)

    bool open(const QString &targetPath);
    bool isOpen() const { return m_file != nullptr; }

    bool write(const QByteArray &bytes);
    bool write(const char *data, qsizetype size);
    // Bytes written so far (the position the next write lands at).
    qint64 pos() const { return m_written; }
    // Overwrites bytes already written at offset (for a count known only at the end).
    bool patch(qint64 offset, const QByteArray &bytes);

    bool commit();
    void cancel();
    QString errorString() const { return m_error; }

private:
    bool flush();
    bool failed(const QString &what);

    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer;
    QString m_error;
    qint64 m_written = 0;
};

} // namespace orv::writers
