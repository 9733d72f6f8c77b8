/*
 * Sorts query values into a few kinds and renders them as neutral text, trims UTF-8 without
 * splitting a character, and words the row-count error. valueText switches on valueKind, so the
 * two must agree on which types count as integer, real or date.
 */
#include "values.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace orv::writers {

ValueKind valueKind(const QVariant &value)
{
    if (value.isNull())
        return ValueKind::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return ValueKind::Logical;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Real;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ValueKind::Date;
    // Every type not listed above, such as QString, QByteArray or QTime, counts as Text.
    default:
        return ValueKind::Text;
    }
}

QString valueText(const QVariant &value)
{
    switch (valueKind(value)) {
    case ValueKind::Null:
        return QString();
    case ValueKind::Integer:
        // ULongLong is read unsigned so that values above the qint64 maximum are not wrapped
        // negative; every other integer type fits in qint64.
        return value.typeId() == QMetaType::ULongLong ? QString::number(value.toULongLong())
                                                      : QString::number(value.toLongLong());
    case ValueKind::Real:
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case ValueKind::Date:
        // A QDateTime is cut to its date here, and its time is dropped.
        return value.toDate().toString(Qt::ISODate);
    case ValueKind::Logical:
        return value.toBool() ? u"True"_s : u"False"_s;
    case ValueKind::Text:
        break;
    }
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

QByteArray cutUtf8(const QByteArray &utf8, qsizetype maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    // For example, "é" is C3 A9; with maxBytes 1, the byte at index 1 is A9, a continuation byte,
    // so end steps back to 0 and the whole character is left out.
    qsizetype end = maxBytes;
    // Continuation bytes are 10xxxxxx: step back to the lead byte of the cut character.
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

QString rowCountMismatch(qint64 row, qsizetype values, qsizetype columns)
{
    return u"Row %1 has %2 values for %3 columns."_s.arg(row).arg(values).arg(columns);
}

} // namespace orv::writers
