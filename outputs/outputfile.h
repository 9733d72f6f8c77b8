#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace orv {

// Every file that the runtime, the runner and the program write as a whole: the bytes go
// to a temporary file beside the target (through QSaveFile) and only commit() renames it
// into place. Writes are gathered in a buffer of about 64 KiB so that a writer may hand
// over small pieces. A failure, cancel() or destroying an uncommitted OutputFile removes
// the temporary file: a failed run never leaves half a file under the target name, and an
// existing target stays as it was. After a failure every further call fails and
// errorString() says why, the path shortened in the middle so that the message fits the
// run's message buffer.
class OutputFile final
{
public:
    // The messages of each failure; "%1" is the path, a reason follows the last three. An
    // empty check message leaves that check to the open() that follows it.
    struct Wording
    {
        QString noName;   // the path is empty
        QString isFolder; // the path names a folder
        QString noFolder; // the folder of the path does not exist
        QString cannotCreate;
        QString cannotWrite;
        QString cannotSave;
        // The longest message in bytes, the path shortened to fit (see messagefit.h); 0 for
        // the whole path.
        int messageBytes;
    };
    // The data writers and the runner's results: "The output file ... is a folder."
    static const Wording &outputWording();
    // The text pages and delimited text: "Cannot write ...: reason".
    static const Wording &reportWording();

    explicit OutputFile(const Wording &wording = outputWording()) : m_wording(wording) {}
    ~OutputFile();
    Q_DISABLE_COPY_MOVE(OutputFile)

    bool open(const QString &targetPath);
    // For a library that writes a file by its name (the workbook): creates an empty
    // temporary file beside the target (an existing target's mode, or the umask's) and
    // leaves the writing to whoever gets temporaryPath(); write(), patch() and device()
    // have nothing to write to then. commit() renames it into place as any other, a
    // failure or cancel() removes it.
    bool openByName(const QString &targetPath);
    QString temporaryPath() const { return m_namedPath; }
    bool isOpen() const { return m_file != nullptr || !m_namedPath.isEmpty(); }

    // False once anything failed (the failure is kept for errorString()).
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool write(char c) { return write(&c, 1); }
    // Bytes written so far (the position the next write lands at).
    qint64 pos() const { return m_written; }
    // Overwrites bytes already written at offset (for a count known only at the end).
    bool patch(qint64 offset, const QByteArray &bytes);
    // The temporary file itself, for a writer that streams through a QIODevice (the PDF
    // writer); unbuffered, so not to be mixed with write(). deviceFailure() tells the
    // system's reason of its failed write, empty while none failed.
    QIODevice *device() { return m_file.get(); }
    QString deviceFailure() const;
    // Gives the file this mode in place of the umask's (or an existing target's); call it
    // after open(). The mode goes with the file when commit() renames it into place.
    bool setPermissions(QFileDevice::Permissions permissions);

    bool commit();
    void cancel();
    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    bool checkTarget(const QString &targetPath);
    bool commitNamed();
    void discard();
    bool flush();
    bool writeThrough(const char *data, qsizetype size);
    bool fail(const QString &pattern, const QString &reason = QString());

    const Wording &m_wording;
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QString m_target;
    QString m_namedPath; // the temporary file of openByName(), empty otherwise
    // The 64 KiB of gathered writes, made by the first open() and kept for the next.
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_buffered = 0;
    QString m_error;
    qint64 m_written = 0;
};

// Writes `bytes` as the whole content of `path` through an OutputFile, with the mode
// `permissions` whatever the umask or an existing target's mode (0644 unless told). The
// target is either the old or the new content, never half of one. The error names the
// path and says why ("path: reason"); empty when it worked.
inline constexpr QFileDevice::Permissions kOwnerWriteAllRead =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;
QString writeWholeFile(const QString &path, const QByteArray &bytes,
                       QFileDevice::Permissions permissions = kOwnerWriteAllRead);

// The reason of a failed file operation: Qt's text, or the system's words for errno when
// Qt has none ("No space left on device", never "Unknown error").
QString fileErrorReason(const QFileDevice &file, int error);

} // namespace orv
