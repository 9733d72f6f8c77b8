#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace orv {

// The open set file (SetFile). A writable set is held with an open-file-description read
// lock, so other processes can read it but a write-lock test on it fails, however many
// other descriptors of the file this process opens and closes.
class SetFileHandle final
{
public:
    SetFileHandle() = default;
    ~SetFileHandle() { close(); }
    Q_DISABLE_COPY_MOVE(SetFileHandle)

    // Opens the file for reading; with `lock`, also takes the shared lock.
    // Returns false with errorString() set when the file cannot be opened.
    bool open(const QString &path, bool lock);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool isLocked() const { return m_locked; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // The whole content from the start of the file; false on a read error or when the
    // content runs past `maxSize` bytes.
    bool readAll(QByteArray &content, qint64 maxSize);
    // `length` bytes at `offset`; fewer at the end of the file; false on a read error.
    bool readAt(qint64 offset, qint64 length, QByteArray &out);

private:
    int m_fd = -1;
    bool m_locked = false;
    QString m_path;
    QString m_error;
};

} // namespace orv
