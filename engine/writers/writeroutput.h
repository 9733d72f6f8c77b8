#pragma once

#include "outputfile.h"

#include <QByteArray>
#include <QString>

namespace orv::writers {

// What every file writer keeps of its output: the OutputFile it writes through, whether it
// is open (and, for a paged report, inside a page) and the first failure of the run. The
// writer words its own failures and hands them to fail(); the first one is kept until the
// next reset(), every later call fails, and the temporary file goes at once, so an old
// target stays as it was. finish() puts the last bytes and renames the file into place.
class WriterOutput final
{
public:
    // writer: the writer as its messages name it ("The DBF writer").
    explicit WriterOutput(QString writer,
                          const OutputFile::Wording &wording = OutputFile::outputWording());
    Q_DISABLE_COPY_MOVE(WriterOutput)

    // A new run: removes an unfinished file and forgets the last run's failure.
    void reset();
    bool open(const QString &targetPath);
    // For a library that writes the file by its name (OutputFile::openByName).
    bool openByName(const QString &targetPath);
    QString temporaryPath() const { return m_file.temporaryPath(); }
    bool isOpen() const { return m_state != State::Closed; }
    // isOpen(), or a failure: "... is not open."
    bool requireOpen();

    bool put(const QByteArray &bytes) { return put(bytes.constData(), bytes.size()); }
    bool put(const char *data, qsizetype size);
    bool patch(qint64 offset, const QByteArray &bytes);

    // The pages of a report: a page begins only between pages and ends only inside one.
    bool beginPage();
    bool endPage();
    bool inPage() const { return m_state == State::InPage; }

    // Ends a page still open, puts closing and renames the file into place.
    bool finish(const QByteArray &closing = QByteArray());
    // Removes the temporary file; a failure stays kept.
    void cancel();
    // Keeps the first failure since reset() and removes the temporary file; always false.
    bool fail(const QString &message);
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }

private:
    enum class State { Closed, Open, InPage };

    OutputFile m_file;
    QString m_writer;
    QString m_error;
    State m_state = State::Closed;
    bool m_failed = false;
};

} // namespace orv::writers
