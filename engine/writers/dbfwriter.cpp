/*
 * Writes dBASE III tables in two passes. writeRow checks and converts each value for its field's
 * type, then stores it in a spool file beside the target as a tag byte followed by the value.
 * Meanwhile it tracks each text field's longest value and each numeric field's range and decimals.
 * finish sizes the numeric fields from those ranges, then writes the header and the field
 * descriptors. It then reads the spool back into fixed-width records and ends with the byte 0x1A.
 * The spool is needed because the header holds the record count and the field widths, which are
 * known only after the last row. Every failure goes through fail, which aborts both files.
 */
#include "dbfwriter.h"

#include "sourcedate.h"
#include "values.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {

// Spool entries: a tag byte, then the value.
enum SpoolTag : quint8 { SpoolNull, SpoolText, SpoolInteger, SpoolReal, SpoolDate, SpoolLogical };

// Text values are cut to this many bytes, and a character field is never wider.
constexpr int MaxTextWidth = 254;
// The widest numeric field; sizeFields gives up decimals to stay within it.
constexpr int MaxNumberWidth = 20;
constexpr int MaxDecimals = 15;
// Field names are cut to this many characters, leaving byte 10 of each descriptor zero.
constexpr int MaxNameLength = 10;
// The header length is a 16-bit count: 32 bytes of header, 32 per field, the terminator.
constexpr qsizetype MaxFields = (65535 - 32 - 1) / 32;

int realDecimals(double value)
{
    // The shortest fixed-point text that gives the same value back, so the count of digits after
    // the point is the precision the value needs: 0.125 gives 3, and 2.0 gives "2" and 0.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

QByteArray formatInteger(qint64 value, int decimals)
{
    // Integers get as many zero decimals as the field has, so in a field with 2 decimals, 42
    // becomes "42.00", matching the reals in the same column.
    QByteArray text = QByteArray::number(value);
    if (decimals > 0)
        text += '.' + QByteArray(decimals, '0');
    return text;
}

QByteArray formatReal(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

QString cleanFieldName(const QString &name)
{
    // Decomposing first turns an accented letter into a plain letter plus a mark, which is then
    // dropped. "Café total" becomes "CAFE_TOTAL". A character that is not an ASCII letter or digit
    // and does not decompose becomes an underscore, and runs of such characters become a single
    // underscore.
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue; // the accent of a decomposed letter
        if (c.unicode() < 128 && c.isLetterOrNumber())
            out += c.toUpper();
        else if (!out.endsWith(u'_'))
            out += u'_';
    }
    while (out.startsWith(u'_'))
        out.remove(0, 1);
    while (out.endsWith(u'_'))
        out.chop(1);
    if (out.isEmpty())
        out = u"FIELD"_s;
    // A name cannot start with a digit: " 2nd" becomes "2ND" and then "F2ND". A name with no
    // letters or digits becomes "FIELD".
    if (out.at(0).isDigit())
        out.prepend(u'F');
    return out.left(MaxNameLength);
}

} // namespace

DbfWriter::DbfWriter() : m_output(u"The DBF writer"_s) {}

DbfWriter::~DbfWriter()
{
    abort();
}

QStringList DbfWriter::fieldNames(const QList<Column> &columns)
{
    QStringList names;
    QSet<QString> used;
    for (const Column &column : columns) {
        const QString base = cleanFieldName(column.name.isEmpty() ? column.heading : column.name);
        QString candidate = base;
        // Duplicates get _1, _2 and so on, with the base cut so the name stays within 10
        // characters. If "CUSTOMERID" is taken, the next one becomes "CUSTOMER_1". The loop keeps
        // counting while the candidate still collides.
        for (int n = 1; used.contains(candidate); ++n) {
            const QString suffix = u'_' + QString::number(n);
            candidate = base.left(MaxNameLength - suffix.size()) + suffix;
        }
        used.insert(candidate);
        names << candidate;
    }
    return names;
}

bool DbfWriter::begin(const QString &targetPath, const QList<Column> &columns)
{
    // Drops the output and spool of any earlier run before starting again.
    abort();
    m_output.reset();
    m_rows = 0;
    if (columns.isEmpty())
        return fail(u"A DBF file needs at least one column."_s);
    if (columns.size() > MaxFields)
        return fail(u"A DBF file holds at most %1 fields; the report has %2 columns."_s
                        .arg(QLocale::c().toString(MaxFields))
                        .arg(columns.size()));
    if (!m_output.open(targetPath))
        return fail(m_output.errorString());

    const QFileInfo info(targetPath);
    m_spool = std::make_unique<QTemporaryFile>(
        info.absoluteDir().filePath(u"."_s + info.fileName() + u".spool-XXXXXX"_s));
    if (!m_spool->open())
        return fail(u"Cannot create a spool file beside %1: %2"_s.arg(
            QDir::toNativeSeparators(targetPath), m_spool->errorString()));
    m_spoolStream.setDevice(m_spool.get());
    m_spoolStream.setByteOrder(QDataStream::LittleEndian);

    m_targetPath = targetPath;
    m_columns = columns;
    m_fields.clear();
    // Only date fields get a fixed width here; text fields grow in spoolValue, and numeric fields
    // are sized in sizeFields.
    for (const Column &column : columns) {
        Field field;
        switch (column.type) {
        case ColumnType::Text:
            field.type = 'C';
            break;
        case ColumnType::Number:
            field.type = 'N';
            break;
        case ColumnType::Date:
            field.type = 'D';
            field.width = 8;
            break;
        case ColumnType::Logical:
            field.type = 'L';
            break;
        }
        m_fields << field;
    }
    return true;
}

bool DbfWriter::spoolValue(qsizetype column, const QVariant &value)
{
    Field &field = m_fields[column];
    const ValueKind kind = valueKind(value);
    // A null is spooled as a null, whatever the field's type.
    if (kind == ValueKind::Null) {
        m_spoolStream << quint8(SpoolNull);
        return true;
    }

    switch (field.type) {
    case 'C': {
        // The width follows the longest text after the cut, so it never exceeds 254.
        const QByteArray text = cutUtf8(valueText(value).toUtf8(), MaxTextWidth);
        field.width = qMax(field.width, int(text.size()));
        m_spoolStream << quint8(SpoolText) << text;
        return true;
    }
    case 'N':
        return spoolNumber(column, value);
    case 'D': {
        QDate date;
        // Dates come from date values, or from text in ISO form or as yyyyMMdd. Empty text is
        // null. Any other kind leaves the date invalid and is refused.
        if (kind == ValueKind::Date) {
            date = value.toDate();
        } else if (kind == ValueKind::Text) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                m_spoolStream << quint8(SpoolNull);
                return true;
            }
            date = QDate::fromString(text, Qt::ISODate);
            if (!date.isValid())
                date = QDate::fromString(text, u"yyyyMMdd"_s);
        }
        if (!date.isValid() || date.year() < 1 || date.year() > 9999)
            return notA(column, value, u"a date between the years 1 and 9999"_s);
        // Stored as one integer, year*10000 + month*100 + day: year 987, month 6, day 1 gives
        // 9870601, which readCell pads to "09870601".
        m_spoolStream << quint8(SpoolDate)
                      << qint32(date.year() * 10000 + date.month() * 100 + date.day());
        return true;
    }
    default: // 'L'
        return spoolLogical(column, value);
    }
}

bool DbfWriter::notA(qsizetype column, const QVariant &value, const QString &what)
{
    // m_rows counts the rows already written, so m_rows + 1 is the row being converted.
    return fail(u"Row %1, column %2: \"%3\" is not %4."_s.arg(m_rows + 1)
                    .arg(m_columns.at(column).name, valueText(value), what));
}

bool DbfWriter::spoolNumber(qsizetype column, const QVariant &value)
{
    Field &field = m_fields[column];
    const ValueKind kind = valueKind(value);
    // Logical values are stored as integers 1 and 0.
    bool isInteger = kind == ValueKind::Integer || kind == ValueKind::Logical;
    qint64 integer = 0;
    double real = 0;
    // An unsigned value above the qint64 maximum cannot be an integer here, so it is stored as a
    // real.
    if (kind == ValueKind::Integer && value.typeId() == QMetaType::ULongLong &&
        value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
        isInteger = false;
        real = double(value.toULongLong());
    } else if (isInteger) {
        integer = kind == ValueKind::Logical ? (value.toBool() ? 1 : 0) : value.toLongLong();
    } else if (kind == ValueKind::Real) {
        real = value.toDouble();
    } else if (kind == ValueKind::Text) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            m_spoolStream << quint8(SpoolNull);
            return true;
        }
        bool ok = false;
        // Text is read with the C locale: as an integer if possible, otherwise as a real. Empty
        // text is null.
        integer = QLocale::c().toLongLong(text, &ok);
        isInteger = ok;
        if (!ok)
            real = QLocale::c().toDouble(text, &ok);
        if (!ok)
            return notA(column, value, u"a number"_s);
    } else {
        return notA(column, value, u"a number"_s);
    }
    if (isInteger) {
        // Integers and reals keep separate ranges; sizeFields measures both.
        field.intMin = field.anyInteger ? qMin(field.intMin, integer) : integer;
        field.intMax = field.anyInteger ? qMax(field.intMax, integer) : integer;
        field.anyInteger = true;
        m_spoolStream << quint8(SpoolInteger) << integer;
        return true;
    }
    // Infinity and NaN are spooled as null.
    if (!std::isfinite(real)) {
        m_spoolStream << quint8(SpoolNull); // a DBF number has no infinity or NaN
        return true;
    }
    field.realMin = field.anyReal ? qMin(field.realMin, real) : real;
    field.realMax = field.anyReal ? qMax(field.realMax, real) : real;
    // The field's decimals follow the value that needs the most.
    field.realDecimals = qMax(field.realDecimals, realDecimals(real));
    field.anyReal = true;
    m_spoolStream << quint8(SpoolReal) << real;
    return true;
}

bool DbfWriter::spoolLogical(qsizetype column, const QVariant &value)
{
    const ValueKind kind = valueKind(value);
    int truth = -1;
    if (kind == ValueKind::Logical) {
        truth = value.toBool() ? 1 : 0;
    } else if (kind == ValueKind::Integer || kind == ValueKind::Real) {
        truth = value.toDouble() != 0 ? 1 : 0;
    } else if (kind == ValueKind::Text) {
        const QString text = value.toString().trimmed().toUpper();
        if (text.isEmpty()) {
            m_spoolStream << quint8(SpoolNull);
            return true;
        }
        static const QStringList yes{u"T"_s, u"TRUE"_s, u"Y"_s, u"YES"_s, u"1"_s};
        static const QStringList no{u"F"_s, u"FALSE"_s, u"N"_s, u"NO"_s, u"0"_s};
        // After trimming and upper-casing, " yes " is true and "0" is false. Any other text, and
        // any date, is refused.
        truth = yes.contains(text) ? 1 : no.contains(text) ? 0 : -1;
    }
    if (truth < 0)
        return notA(column, value, u"a logical value (T or F)"_s);
    m_spoolStream << quint8(SpoolLogical) << quint8(truth);
    return true;
}

bool DbfWriter::writeRow(const QVariantList &values)
{
    // Once the writer has failed or has not begun, every call fails here.
    if (!m_output.requireOpen())
        return false;
    if (values.size() != m_columns.size())
        return fail(rowCountMismatch(qint64(m_rows) + 1, values.size(), m_columns.size()));
    // The header stores the record count in 32 bits.
    if (m_rows == std::numeric_limits<quint32>::max())
        return fail(u"A DBF file holds at most 4,294,967,295 records."_s);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!spoolValue(i, values.at(i)))
            return false;
    }
    // Spool write errors are checked once the whole row is spooled.
    if (m_spoolStream.status() != QDataStream::Ok)
        return fail(u"Cannot write the spool file: %1"_s.arg(m_spool->errorString()));
    ++m_rows;
    return true;
}

bool DbfWriter::sizeFields()
{
    qsizetype recordLength = 1; // the deletion flag
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        Field &field = m_fields[i];
        // A numeric field that got only nulls keeps the width it started with.
        if (field.type == 'N' && (field.anyInteger || field.anyReal)) {
            // Decimals start at the most any real needed (at most 15), or 0 when there are only
            // integers. The longest text always comes from the minimum or the maximum. If it is
            // too wide, one decimal is dropped and the widths are measured again. For example, 8
            // integer digits with 15 decimals make 24 characters, so decimals drop to 11 and the
            // width becomes 20. If it is still too wide at 0 decimals, the run fails.
            int decimals = field.anyReal ? qMin(field.realDecimals, MaxDecimals) : 0;
            for (;;) {
                qsizetype width = 0;
                if (field.anyInteger) {
                    width = qMax(width, formatInteger(field.intMin, decimals).size());
                    width = qMax(width, formatInteger(field.intMax, decimals).size());
                }
                if (field.anyReal) {
                    width = qMax(width, formatReal(field.realMin, decimals).size());
                    width = qMax(width, formatReal(field.realMax, decimals).size());
                }
                if (width <= MaxNumberWidth) {
                    field.width = int(width);
                    field.decimals = decimals;
                    break;
                }
                if (decimals == 0)
                    return fail(u"Column %1 holds a number too large for a DBF numeric field "
                                u"(at most %2 characters)."_s.arg(m_columns.at(i).name)
                                    .arg(MaxNumberWidth));
                --decimals;
            }
        }
        recordLength += field.width;
    }
    // The header stores the record length in 16 bits.
    if (recordLength > 65535)
        return fail(
            u"The DBF record would be %1 bytes long; the format holds at most 65,535."_s.arg(
                recordLength));
    return true;
}

// The next cell of the spool, as the field shows it.
QByteArray DbfWriter::readCell(const Field &field)
{
    quint8 tag = SpoolNull;
    // The read order must match spoolValue's write order: a tag, then a value of that tag's type.
    m_spoolStream >> tag;
    QByteArray cell;
    switch (tag) {
    case SpoolText:
        m_spoolStream >> cell;
        break;
    case SpoolInteger: {
        qint64 v = 0;
        m_spoolStream >> v;
        cell = formatInteger(v, field.decimals);
        break;
    }
    case SpoolReal: {
        double v = 0;
        m_spoolStream >> v;
        cell = formatReal(v, field.decimals);
        break;
    }
    case SpoolDate: {
        qint32 v = 0;
        m_spoolStream >> v;
        cell = QByteArray::number(v).rightJustified(8, '0');
        break;
    }
    case SpoolLogical: {
        quint8 v = 0;
        m_spoolStream >> v;
        cell = v ? "T" : "F";
        break;
    }
    default:
        // A null becomes an empty cell, padded to blanks later, or "?" in a logical field.
        cell = field.type == 'L' ? "?" : "";
        break;
    }
    return cell;
}

QByteArray DbfWriter::tableHeader(const QStringList &names, quint16 headerLength,
                                  int recordLength) const
{
    const int fieldCount = int(m_fields.size());
    QByteArray header(32, '\0');
    const QDate today = fileDate(); // SOURCE_DATE_EPOCH's day when it is set
    // The version byte, then the last-update day as years since 1900 (clamped to 0..255), month
    // and day. These are followed by the record count, header length and record length, all
    // little-endian.
    header[0] = 0x03;
    header[1] = char(qBound(0, today.year() - 1900, 255));
    header[2] = char(today.month());
    header[3] = char(today.day());
    qToLittleEndian<quint32>(m_rows, header.data() + 4);
    qToLittleEndian<quint16>(headerLength, header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), header.data() + 10);
    // Each descriptor holds the name in its first bytes, the type at 11, the width at 16 and the
    // decimals at 17. The names are ASCII from cleanFieldName, so toLatin1 keeps them whole.
    for (int i = 0; i < fieldCount; ++i) {
        QByteArray descriptor(32, '\0');
        const QByteArray name = names.at(i).toLatin1();
        std::copy(name.begin(), name.end(), descriptor.begin());
        descriptor[11] = m_fields.at(i).type;
        descriptor[16] = char(m_fields.at(i).width);
        descriptor[17] = char(m_fields.at(i).decimals);
        header += descriptor;
    }
    // 0x0D ends the field descriptors.
    header += '\x0D';
    return header;
}

bool DbfWriter::writeTable()
{
    const QStringList names = fieldNames(m_columns);
    const int fieldCount = int(m_fields.size());
    // The header holds 32 bytes, 32 per field and the terminator. MaxFields keeps this within 16
    // bits, and sizeFields has already kept the record length within 65,535.
    const quint16 headerLength = quint16(32 + 32 * fieldCount + 1);
    int recordLength = 1;
    for (const Field &field : std::as_const(m_fields))
        recordLength += field.width;

    const QByteArray header = tableHeader(names, headerLength, recordLength);
    if (!m_output.put(header))
        return fail(m_output.errorString());

    // The stream's status is reset, and the spool is flushed and rewound, so the values written
    // during the run can be read from the start.
    m_spoolStream.resetStatus();
    if (!m_spool->flush() || !m_spool->seek(0))
        return fail(u"Cannot read the spool file: %1"_s.arg(m_spool->errorString()));

    QByteArray record;
    record.reserve(recordLength);
    for (quint32 row = 0; row < m_rows; ++row) {
        record.clear();
        // A blank first byte marks the record as not deleted.
        record += ' ';
        for (const Field &field : std::as_const(m_fields)) {
            const QByteArray cell = readCell(field);
            if (cell.size() > field.width)
                return fail(u"A value does not fit its DBF field."_s);
            // Numbers stand to the right of their field, everything else to the left.
            if (field.type == 'N')
                record += QByteArray(field.width - cell.size(), ' ') + cell;
            else
                record += cell + QByteArray(field.width - cell.size(), ' ');
        }
        // The status is checked once per record, after all of its cells have been read.
        if (m_spoolStream.status() != QDataStream::Ok)
            return fail(u"Cannot read the spool file back."_s);
        if (!m_output.put(record))
            return fail(m_output.errorString());
    }
    // 0x1A ends the file.
    if (!m_output.put("\x1A", 1))
        return fail(m_output.errorString());
    return true;
}

bool DbfWriter::finish()
{
    if (!m_output.requireOpen())
        return false;
    // The table must be fully written before m_output.finish puts the file under the target name.
    if (!sizeFields() || !writeTable())
        return false;
    if (!m_output.finish())
        return fail(m_output.errorString());
    // The stream is detached before the spool is destroyed; destroying the spool removes its file.
    m_spoolStream.setDevice(nullptr);
    m_spool.reset();
    return true;
}

void DbfWriter::abort()
{
    m_output.cancel();
    // The stream is detached first, so it never refers to a destroyed spool.
    m_spoolStream.setDevice(nullptr);
    m_spool.reset();
}

bool DbfWriter::fail(const QString &message)
{
    // Aborting first removes the temporary output and the spool; callers return this result
    // directly.
    abort();
    return m_output.fail(message);
}

} // namespace orv::writers
