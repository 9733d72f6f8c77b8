/*
 * Writes a worksheet as a stream of little-endian records, each made of a type, a body length and
 * the body. begin queues the header, a placeholder range, the column widths and the label row.
 * writeRow queues cell records in m_pending and hands them to m_output once 16 KiB have gathered.
 * finish adds the end record and patches the real used range over the placeholder. Every failure
 * goes through fail, which drops pending records and cancels the output.
 */
#include "wkswriter.h"

#include "values.h"

#include <QtEndian>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {

enum RecordType : quint16 {
    BofRecord = 0x0000,
    EofRecord = 0x0001,
    RangeRecord = 0x0006,
    ColumnWidthRecord = 0x0008,
    IntegerRecord = 0x000D,
    NumberRecord = 0x000E,
    LabelRecord = 0x000F,
};

// Cell format byte: bit 7 protection, bits 6-4 the format kind (7 = special), bits 3-0
// its code (15 = the sheet's default, 2 = day-month-year).
constexpr char DefaultFormat = char(0xFF);
constexpr char DateFormat = char(0xF2);

void putU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// Every cell record body starts with the format byte, then the column and the row as 16-bit
// values: five bytes in all.
QByteArray cellAddress(char format, int column, int row)
{
    QByteArray body;
    body += format;
    putU16(body, quint16(column));
    putU16(body, quint16(row));
    return body;
}

// The used range, from cell (0,0) to the last column and row, in eight bytes.
QByteArray rangeBody(int lastColumn, int lastRow)
{
    QByteArray body;
    putU16(body, 0);
    putU16(body, 0);
    putU16(body, quint16(lastColumn));
    putU16(body, quint16(lastRow));
    return body;
}

// Serial day number of a date: day 1 is 1900-01-01 and the format counts a 29 February
// 1900 that never was, so from March 1900 on the serial is one more than the day count.
qint64 serialDay(const QDate &date)
{
    // For example, 1900-02-28 is 59 days after 1899-12-31 and gets serial 59; 1900-03-01 is 60
    // days after and gets serial 61, leaving 60 for the 29 February that never was.
    const qint64 days = QDate(1899, 12, 31).daysTo(date);
    return date >= QDate(1900, 3, 1) ? days + 1 : days;
}

} // namespace

WksWriter::WksWriter() : m_output(u"The worksheet writer"_s) {}

WksWriter::~WksWriter()
{
    abort();
}

void WksWriter::addRecord(quint16 type, const QByteArray &body)
{
    // The length field is 16 bits. The longest body is a label's 245 bytes: 5 of address, the
    // prefix, 238 of text and the zero.
    putU16(m_pending, type);
    putU16(m_pending, quint16(body.size()));
    m_pending += body;
}

void WksWriter::addLabel(int column, int row, const QString &text)
{
    QByteArray body = cellAddress(DefaultFormat, column, row);
    body += '\'';
    body += cutUtf8(text.toUtf8(), MaxLabelText);
    body += '\0';
    addRecord(LabelRecord, body);
}

bool WksWriter::begin(const QString &targetPath, const QList<Column> &columns)
{
    // abort first drops any earlier run's pending records and output, so begin can be called again
    // on the same writer.
    abort();
    m_output.reset();
    m_nextRow = 0;
    if (columns.isEmpty())
        return fail(u"A worksheet needs at least one column."_s);
    if (columns.size() > MaxColumns)
        return fail(u"The worksheet format holds at most 256 columns; the report has more."_s);
    if (!m_output.open(targetPath))
        return fail(m_output.errorString());
    m_columnCount = int(columns.size());

    m_pending.clear();
    QByteArray version;
    putU16(version, 0x0404);
    addRecord(BofRecord, version);
    // The used range is known only at the end; finish() writes it over this one.
    m_rangeOffset = m_pending.size() + 4;
    addRecord(RangeRecord, rangeBody(0, 0));
    for (int c = 0; c < m_columnCount; ++c) {
        const Column &column = columns.at(c);
        const QString name = column.name.isEmpty() ? column.heading : column.name;
        // The width is counted in characters: the larger of the column width and the name length,
        // held to 1..240 for the one-byte field, so a 300-wide column gets 240.
        const int width = qBound(1, qMax(column.width, int(name.size())), 240);
        QByteArray body;
        putU16(body, quint16(c));
        body += char(width);
        addRecord(ColumnWidthRecord, body);
    }
    for (int c = 0; c < m_columnCount; ++c) {
        const Column &column = columns.at(c);
        addLabel(c, 0, column.name.isEmpty() ? column.heading : column.name);
    }
    m_nextRow = 1;
    if (!m_output.put(m_pending))
        return fail(m_output.errorString());
    m_pending.clear();
    return true;
}

bool WksWriter::writeRow(const QVariantList &values)
{
    if (!m_output.requireOpen())
        return false;
    if (values.size() != m_columnCount)
        return fail(rowCountMismatch(m_nextRow, values.size(), m_columnCount));
    // Row 0 is the heading, so at most 8,191 data rows fit; the check runs before any record of
    // the row is queued.
    if (m_nextRow >= MaxRows)
        return fail(u"The worksheet format holds at most 8,192 rows; the report has more."_s);

    const int row = m_nextRow;
    for (int c = 0; c < m_columnCount; ++c) {
        const QVariant &value = values.at(c);
        switch (valueKind(value)) {
        case ValueKind::Null:
            break;
        case ValueKind::Logical:
        case ValueKind::Integer: {
            bool exact = true;
            qint64 integer = 0;
            if (valueKind(value) == ValueKind::Logical)
                integer = value.toBool() ? 1 : 0;
            else if (value.typeId() == QMetaType::ULongLong &&
                     value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                exact = false;
            else
                integer = value.toLongLong();
            // For example, 40000 lies outside -32768..32767 and becomes the double 40000.0 in a
            // NUMBER record, while true becomes INTEGER 1.
            if (exact && integer >= -32768 && integer <= 32767) {
                QByteArray body = cellAddress(DefaultFormat, c, row);
                putU16(body, quint16(qint16(integer)));
                addRecord(IntegerRecord, body);
            } else {
                QByteArray body = cellAddress(DefaultFormat, c, row);
                char bytes[8];
                qToLittleEndian(value.toDouble(), bytes);
                body.append(bytes, 8);
                addRecord(NumberRecord, body);
            }
            break;
        }
        case ValueKind::Real: {
            const double real = value.toDouble();
            if (!std::isfinite(real))
                break;
            QByteArray body = cellAddress(DefaultFormat, c, row);
            char bytes[8];
            qToLittleEndian(real, bytes);
            body.append(bytes, 8);
            addRecord(NumberRecord, body);
            break;
        }
        case ValueKind::Date: {
            const QDate date = value.toDate();
            if (!date.isValid())
                break;
            // Serial days start at 1900-01-01, so an earlier date has no serial and is kept as
            // text.
            if (date < QDate(1900, 1, 1)) {
                addLabel(c, row, date.toString(Qt::ISODate));
                break;
            }
            QByteArray body = cellAddress(DateFormat, c, row);
            char bytes[8];
            qToLittleEndian(double(serialDay(date)), bytes);
            body.append(bytes, 8);
            addRecord(NumberRecord, body);
            break;
        }
        case ValueKind::Text:
            addLabel(c, row, valueText(value));
            break;
        }
    }
    ++m_nextRow;
    // Handing over records every 16 KiB, rather than every row, keeps the writes few; whatever
    // remains goes out in finish.
    if (m_pending.size() >= 16 * 1024) {
        if (!m_output.put(m_pending))
            return fail(m_output.errorString());
        m_pending.clear();
    }
    return true;
}

bool WksWriter::finish()
{
    if (!m_output.requireOpen())
        return false;
    addRecord(EofRecord, QByteArray());
    if (!m_output.put(m_pending) ||
        !m_output.patch(m_rangeOffset, rangeBody(m_columnCount - 1, m_nextRow - 1)) ||
        !m_output.finish())
        return fail(m_output.errorString());
    m_pending.clear();
    return true;
}

void WksWriter::abort()
{
    m_pending.clear();
    m_output.cancel();
}

bool WksWriter::fail(const QString &message)
{
    abort();
    return m_output.fail(message);
}

} // namespace orv::writers
