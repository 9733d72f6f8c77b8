#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

namespace orv::writers {

// What a row value holds, whatever integer or floating type the query handed over.
enum class ValueKind { Null, Integer, Real, Text, Date, Logical };

ValueKind valueKind(const QVariant &value);

// The value as a neutral text: integers in full, reals in the shortest form that reads
// back to the same double (no exponent), dates as yyyy-MM-dd, logicals as "True"/"False".
QString valueText(const QVariant &value);

// The first bytes of UTF-8 text, at most maxBytes, never ending inside a character.
QByteArray cutUtf8(const QByteArray &utf8, qsizetype maxBytes);

// Writers report rows counted from 1.
QString rowCountMismatch(qint64 row, qsizetype values, qsizetype columns);

} // namespace orv::writers
