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
    // What failed, with the system's reason; the path shortened in the middle so that the
    // message fits the run's message buffer.
    QString errorString() const { return m_error; }

private:
    bool flush();
    bool failed(const QString &pattern, const QString &reason = QString());

    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QByteArray m_buffer;
    QString m_error;
    qint64 m_written = 0;
};

// Puts the temporary file of `file` in place of its target. The bytes still buffered are
// flushed and checked first: QSaveFile::commit() alone renames a file whose last write
// failed (a full disk) into place and reports success. False when anything failed, with
// the system's reason in *reason ("No space left on device", never "Unknown error"); the
// temporary file is removed then and the target stays as it was.
bool CommitSaveFile(QSaveFile &file, QString *reason);

// The reason of a failed file operation: Qt's text, or the system's words for errno when
// Qt has none.
QString FileErrorReason(const QFileDevice &file, int error);

} // namespace orv::writers
