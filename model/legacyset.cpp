/*
 * Decodes the older binary set files' fixed-layout records into a header and ReportItem values.
 * Each field sits at a fixed byte offset: texts go through decodeFileText and are trimmed of
 * blanks, while 16-bit integers and doubles are read little-endian. A record shorter than a slot
 * gives an empty item, and a record counts as in use only when its report-name field holds
 * something.
 */
#include "legacyset.h"

#include "setformat.h"

#include <QtEndian>
#include <cstring>

namespace orv {

namespace {

// A blank-padded text field; a field that is not valid UTF-8 is code page 1252.
QString textAt(QByteArrayView record, qsizetype offset, qsizetype length)
{
    // An offset past the end gives an empty text; a field cut short by the record's end is read as
    // far as it goes.
    if (offset >= record.size())
        return {};
    const QString text =
        decodeFileText(record.sliced(offset, qMin(length, record.size() - offset)));
    return trimBlanks(text).toString();
}

std::int16_t int16At(QByteArrayView record, qsizetype offset)
{
    // No bounds check: the caller keeps offset + 2 within the record, as ConvertLegacyItem does by
    // checking the slot size first.
    return qFromLittleEndian<qint16>(record.data() + offset);
}

double doubleAt(QByteArrayView record, qsizetype offset)
{
    // The eight little-endian bytes are the double's bit pattern, and memcpy moves them into a
    // double without an aliasing cast.
    const quint64 bits = qFromLittleEndian<quint64>(record.data() + offset);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

LegacyHeader readLegacyHeader(QByteArrayView bytes)
{
    LegacyHeader h;
    h.version = textAt(bytes, 0, 15);
    // The two schedule fields are taken as they stand, blanks included.
    auto raw = [&bytes](qsizetype offset, qsizetype length) {
        if (offset >= bytes.size())
            return QString();
        return decodeFileText(bytes.sliced(offset, qMin(length, bytes.size() - offset)));
    };
    h.timerDate = raw(15, 8);
    h.timerTime = raw(23, 8);
    // A header shorter than 32 bytes keeps the flag's default blank.
    if (bytes.size() > 31)
        h.displayFlag = bytes.at(31);
    return h;
}

bool legacyTimerValid(const QString &date, const QString &time)
{
    return parseTimerDate(date).isValid() && parseTimerTime(time).isValid();
}

bool legacyRecordInUse(QByteArrayView record)
{
    if (record.size() < kLegacySlot)
        return false;
    const QByteArrayView name = record.sliced(100, 30);
    qsizetype i = 0;
    // A name field that is all blanks, or whose first non-blank is a zero byte, marks a free slot.
    while (i < name.size() && name.at(i) == ' ')
        ++i;
    return i < name.size() && name.at(i) != '\0';
}

ReportItem ConvertLegacyItem(QByteArrayView record)
{
    ReportItem it;
    if (record.size() < kLegacySlot)
        return it;
    it.DataSource = textAt(record, 0, 50);
    it.DataBaseName = textAt(record, 50, 50);
    it.RI_REPORT = textAt(record, 100, 30);
    it.RI_LIBRARY = textAt(record, 130, 80);
    it.Description = textAt(record, 210, 30);
    it.RI_MASTER = textAt(record, 240, 50);
    it.Printer = textAt(record, 290, 100);
    it.RI_OUTFILE = textAt(record, 390, 80);
    it.RI_PRINTER = int16At(record, 473);
    it.RI_BEGPAGE = doubleAt(record, 475);
    it.RI_ENDPAGE = doubleAt(record, 483);
    it.RI_COPIES = doubleAt(record, 493);
    it.RI_FILTER = textAt(record, 501, 254);
    it.RI_QUERY = int16At(record, 755);
    it.RI_DISPERR = int16At(record, 757);
    it.RI_STATUS = int16At(record, 759);
    for (int j = 0; j < ReportItem::kJoinCount; ++j) {
        // Join j is a 60-byte block from offset 761: for j = 2 it starts at 881, with a 10-byte
        // field at 881–890 and a 50-byte field at 891–940.
        const qsizetype at = 761 + j * 60;
        it.Join[j] = {textAt(record, at, 10), textAt(record, at + 10, 50)};
    }
    for (int p = 0; p < ReportItem::kParameterCount; ++p) {
        // Parameter p is a 120-byte block from offset 1241: a 20-byte field, then a 100-byte
        // field.
        const qsizetype at = 1241 + p * 120;
        it.Parameter[p] = {textAt(record, at, 20), textAt(record, at + 20, 100)};
    }
    it.RI_WPTR = textAt(record, 2441, 40);
    it.RI_WPORT = textAt(record, 2481, 40);
    it.RI_WTITLE = textAt(record, 2521, 30);
    return it;
}

} // namespace orv
