#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace orv {

// The open set file (SetFile). A writable set is held with an open-file-description read
// lock, so other processes can read it but a write-lock test on it fails, however many
// other descriptors of the file this process opens and closes. Only a regular file opens:
// a pipe or a device (a FIFO, /dev/zero) would block a reader or never end.
class SetFileHandle final
{
public:
    // No set file comes near this; a bigger one is refused before anything is read.
    static constexpr qint64 kMaxFileSize = qint64(256) << 20;
    // Nor does any line of one (the longest filter the runtime takes is 1,000,000
    // characters); a longer line ends the reading, so that no line costs more.
    static constexpr qint64 kMaxLineSize = qint64(4) << 20;

    SetFileHandle() = default;
    ~SetFileHandle() { close(); }
    Q_DISABLE_COPY_MOVE(SetFileHandle)

    // Opens the file for reading; with `lock`, also takes the shared lock. Returns false
    // when the file cannot be opened (errorNumber()) or is not a regular file (errorNumber()
    // 0, fileMode() what it is; checked on the opened descriptor, so nothing can be swapped
    // in between).
    bool open(const QString &path, bool lock);
    // The file's size when it was opened.
    qint64 size() const { return m_size; }
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool isLocked() const { return m_locked; }
    QString path() const { return m_path; }
    // Why the last open or read failed: the system's error number, 0 when the path is no
    // regular file.
    int errorNumber() const { return m_errorNumber; }
    // The st_mode of a path that opened but is no regular file (0 when it is unknown).
    unsigned fileMode() const { return m_fileMode; }

    // The whole content from the start of the file; false on a read error or when the
    // content runs past `maxSize` bytes.
    bool readAll(QByteArray &content, qint64 maxSize);
    // `length` bytes at `offset`; fewer at the end of the file; false on a read error.
    bool readAt(qint64 offset, qint64 length, QByteArray &out);
    // Hands each line, from the start of the file, to `line` (without its "\n"; a CR before
    // it stays). Reads in pieces, so memory does not grow with the file. False on a read
    // error, when `line` answers false, past kMaxFileSize bytes or on a line longer than
    // kMaxLineSize.
    bool forEachLine(const std::function<bool(QByteArrayView)> &line);

private:
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_locked = false;
    QString m_path;
    int m_errorNumber = 0;
    unsigned m_fileMode = 0;
};

} // namespace orv
