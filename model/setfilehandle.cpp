#include "setfilehandle.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

bool SetFileHandle::open(const QString &path, bool lock)
{
    close();
    m_errorNumber = 0;
    m_fileMode = 0;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO named as a set file must not hang the program; files ignore it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_errorNumber = errno;
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_fileMode = unsigned(st.st_mode);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = qint64(st.st_size);
    m_path = path;
    if (lock) {
        struct flock fl
        {
        };
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0; // the whole file, however long it grows
        // A lock that cannot be had (someone writes right now) leaves the file open
        // unlocked: reading still works, and the writer test of others stays as it is.
        m_locked = ::fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
    }
    return true;
}

void SetFileHandle::close()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the description releases its OFD lock
    m_fd = -1;
    m_size = 0;
    m_locked = false;
    m_path.clear();
}

bool SetFileHandle::readAt(qint64 offset, qint64 length, QByteArray &out)
{
    out.clear();
    if (m_fd < 0 || offset < 0 || length < 0)
        return false;
    out.resize(length);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(m_fd, out.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_errorNumber = errno;
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    out.truncate(done);
    return true;
}

bool SetFileHandle::readAll(QByteArray &content, qint64 maxSize)
{
    content.clear();
    if (m_fd < 0)
        return false;
    constexpr qint64 chunk = 1 << 16;
    QByteArray part;
    for (qint64 offset = 0;; offset += chunk) {
        if (!readAt(offset, chunk, part))
            return false;
        content.append(part);
        if (content.size() > maxSize) {
            content.clear();
            return false;
        }
        if (part.size() < chunk)
            return true;
    }
}

bool SetFileHandle::forEachLine(const std::function<bool(QByteArrayView)> &line)
{
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray piece;
    QByteArray pending; // a line that runs past the piece it started in
    for (qint64 offset = 0;; offset += kPiece) {
        if (offset > kMaxFileSize || !readAt(offset, kPiece, piece))
            return false;
        qsizetype start = 0;
        for (qsizetype end; (end = piece.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArrayView part(piece.constData() + start, end - start);
            bool more = true;
            if (pending.isEmpty()) {
                more = part.size() <= kMaxLineSize && line(part);
            } else {
                pending.append(part);
                more = pending.size() <= kMaxLineSize && line(pending);
                pending.clear();
            }
            if (!more)
                return false;
        }
        pending.append(QByteArrayView(piece.constData() + start, piece.size() - start));
        if (pending.size() > kMaxLineSize)
            return false;
        if (piece.size() < kPiece)
            return pending.isEmpty() || line(pending);
    }
}

} // namespace orv
