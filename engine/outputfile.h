#pragma once

#include <QSaveFile>
#include <QString>
#include <string>
#include <string_view>

namespace orv::engine {

// An output file written through a buffer to a temporary file beside the target and
// renamed into place by commit(). Without commit() (a failure, a cancel) the temporary
// file is removed and an existing target stays as it was.
class OutputFile final
{
public:
    OutputFile() = default;
    ~OutputFile() { cancel(); }
    Q_DISABLE_COPY_MOVE(OutputFile)

    bool open(const QString &path);
    void append(std::string_view bytes)
    {
        m_buffer.append(bytes);
        if (m_buffer.size() >= kFlushSize)
            flush();
    }
    void append(char c)
    {
        m_buffer.push_back(c);
        if (m_buffer.size() >= kFlushSize)
            flush();
    }
    bool commit();
    void cancel();
    QString errorString() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }

private:
    // Large enough that writes are few, small enough that a small export does not touch a
    // quarter of a megabyte of fresh memory (a page fault for every 4 KiB) for its buffer.
    static constexpr size_t kFlushSize = 1 << 16;
    void flush();

    QSaveFile m_file;
    std::string m_buffer;
    QString m_error;
    bool m_open = false;
};

} // namespace orv::engine
