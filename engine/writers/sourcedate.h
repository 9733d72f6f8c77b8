#pragma once

// SOURCE_DATE_EPOCH (seconds since 1970, UTC) fixes the dates written into output files, so
// that the same data gives the same bytes on every run.
#include <QDateTime>
#include <QIODevice>
#include <QPointer>
#include <optional>

namespace orv::writers {

// The moment SOURCE_DATE_EPOCH names, in UTC; nullopt when it is not set or not a number.
std::optional<QDateTime> sourceDateEpoch();

// The date a file records as the day it was written: SOURCE_DATE_EPOCH's, else today's.
QDate fileDate();

// Passes what a PDF writer writes on to the target, with the document's creation date set to
// SOURCE_DATE_EPOCH when that is set. The date is rewritten in place, with the same time zone
// text, so every later byte offset of the file stays right.
class PdfDatePin final : public QIODevice
{
public:
    explicit PdfDatePin(QIODevice *target);
    ~PdfDatePin() override;

    // Writes what is still held back; call before the target is closed.
    bool flushHeld();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QPointer<QIODevice> m_target;
    std::optional<QDateTime> m_epoch;
    QByteArray m_held; // the head of the file, until the creation date has passed
    bool m_passing = false;
};

// The PDF bytes with "/CreationDate (D:yyyyMMddhhmmss<zone>)" set to moment, in that zone;
// unchanged when there is no such date.
QByteArray pinPdfCreationDate(QByteArray pdf, const QDateTime &moment);

} // namespace orv::writers
