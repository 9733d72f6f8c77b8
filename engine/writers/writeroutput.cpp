/*
 * Carries WriterOutput's three states: open() and openByName() move it from Closed to Open,
 * beginPage() and endPage() switch between Open and InPage, and finish() commits the file and
 * closes it. Every failing step goes through fail(), which keeps the message, removes the
 * temporary file and sets the state to Closed, so later requireOpen() and beginPage() calls fail
 * too.
 */
#include "writeroutput.h"

using namespace Qt::StringLiterals;

namespace orv::writers {

WriterOutput::WriterOutput(QString writer, const OutputFile::Wording &wording)
    : m_file(wording), m_writer(std::move(writer))
{
}

void WriterOutput::reset()
{
    // Cancelling first removes a file left by an unfinished run before the failure is forgotten.
    cancel();
    m_error.clear();
    m_failed = false;
}

bool WriterOutput::open(const QString &targetPath)
{
    if (!m_file.open(targetPath))
        return fail(m_file.errorString());
    m_state = State::Open;
    return true;
}

bool WriterOutput::openByName(const QString &targetPath)
{
    if (!m_file.openByName(targetPath))
        return fail(m_file.errorString());
    m_state = State::Open;
    return true;
}

bool WriterOutput::requireOpen()
{
    // A closed output fails here whether it was never opened, already finished or closed by an
    // earlier failure.
    return isOpen() || fail(u"%1 is not open."_s.arg(m_writer));
}

bool WriterOutput::put(const char *data, qsizetype size)
{
    return m_file.write(data, size) || fail(m_file.errorString());
}

bool WriterOutput::patch(qint64 offset, const QByteArray &bytes)
{
    return m_file.patch(offset, bytes) || fail(m_file.errorString());
}

bool WriterOutput::beginPage()
{
    if (m_state != State::Open)
        return fail(u"%1 cannot start a page now."_s.arg(m_writer));
    m_state = State::InPage;
    return true;
}

bool WriterOutput::endPage()
{
    if (m_state != State::InPage)
        return fail(u"%1 has no page to end."_s.arg(m_writer));
    m_state = State::Open;
    return true;
}

bool WriterOutput::finish(const QByteArray &closing)
{
    // A page still open is closed here, so a paged writer need not call endPage() before
    // finishing.
    if (m_state == State::InPage)
        m_state = State::Open;
    if (!requireOpen() || (!closing.isEmpty() && !put(closing)))
        return false;
    if (!m_file.commit())
        return fail(m_file.errorString());
    m_state = State::Closed;
    return true;
}

void WriterOutput::cancel()
{
    m_file.cancel();
    m_state = State::Closed;
}

bool WriterOutput::fail(const QString &message)
{
    // A later failure replaces the kept message only when that message is empty.
    if (!m_failed || m_error.isEmpty())
        m_error = message;
    m_failed = true;
    cancel();
    return false;
}

} // namespace orv::writers
