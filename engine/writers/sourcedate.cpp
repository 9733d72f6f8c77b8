/*
 * Applies SOURCE_DATE_EPOCH to output dates: fileDate covers dates a writer records itself, and
 * PdfDatePin sits between a PDF writer and its target. PdfDatePin holds the first bytes until the
 * creation date entry is complete, rewrites that entry through pinPdfCreationDate, and then
 * forwards every later byte unchanged.
 */
#include "sourcedate.h"

#include <QTimeZone>

namespace orv::writers {
namespace {

const QByteArray kCreationDate = QByteArrayLiteral("/CreationDate (D:");
// The head of a PDF holds its information dictionary; past this much, none is coming.
constexpr qsizetype kMaxHeld = 64 * 1024;

} // namespace

std::optional<QDateTime> sourceDateEpoch()
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc());
}

QDate fileDate()
{
    if (const auto epoch = sourceDateEpoch())
        return epoch->date();
    return QDate::currentDate();
}

QByteArray pinPdfCreationDate(QByteArray pdf, const QDateTime &moment)
{
    const qsizetype at = pdf.indexOf(kCreationDate);
    if (at < 0)
        return pdf;
    const qsizetype digits = at + kCreationDate.size();
    const qsizetype end = pdf.indexOf(')', digits);
    // Fewer than 14 characters before ')' means there is no full yyyyMMddhhmmss stamp, so the
    // bytes are returned as they came.
    if (end < digits + 14)
        return pdf;
    // The zone as written: Z, or +hh'mm' / -hh'mm'.
    const QByteArray zone = pdf.mid(digits + 14, end - digits - 14);
    int offset = 0;
    if (zone.size() >= 6 && (zone.at(0) == '+' || zone.at(0) == '-')) {
        // For +05'30' the hours at 1-2 and the minutes at 4-5 give (5*60+30)*60 = 19800 seconds; Z
        // or a shorter zone leaves offset 0, which is UTC.
        offset = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt()) * 60;
        if (zone.at(0) == '-')
            offset = -offset;
    }
    const QByteArray stamp =
        moment.toOffsetFromUtc(offset).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
    if (stamp.size() == 14)
        pdf.replace(digits, 14, stamp);
    return pdf;
}

PdfDatePin::PdfDatePin(QIODevice *target)
    : m_target(target), m_epoch(sourceDateEpoch()), m_passing(!m_epoch)
{
    open(QIODevice::WriteOnly);
}

PdfDatePin::~PdfDatePin() = default;

bool PdfDatePin::flushHeld()
{
    if (m_passing)
        return true;
    m_passing = true;
    const QByteArray out = pinPdfCreationDate(m_held, *m_epoch);
    m_held.clear();
    return m_target && m_target->write(out) == out.size();
}

qint64 PdfDatePin::readData(char *, qint64)
{
    return -1;
}

qint64 PdfDatePin::writeData(const char *data, qint64 size)
{
    if (!m_target)
        return -1;
    if (m_passing)
        return m_target->write(data, size);
    m_held.append(data, size);
    const qsizetype at = m_held.indexOf(kCreationDate);
    // Waiting for the closing parenthesis guarantees the whole stamp is held; past kMaxHeld the
    // head is written as it is, since no date was found in it.
    if ((at >= 0 && m_held.indexOf(')', at) >= 0) || m_held.size() > kMaxHeld) {
        if (!flushHeld())
            return -1;
    }
    return size;
}

} // namespace orv::writers
