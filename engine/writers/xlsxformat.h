#pragma once

#include "datawriter.h"

#include <QString>

namespace orv::writers {

// The Excel number format closest to a report column's format (see the engine's
// ValueFormat): number patterns keep their 0, #, ",", ".", "%" and ";" sections with their
// literal text quoted; date patterns become Excel's letters (yyyy, mm, dd, hh, ss, AM/PM).
// Empty where Excel has no equivalent (a logical "Yes;No", a format for text) or the
// column has none: the cell then takes the general format, or for a date column
// "yyyy-mm-dd" ("yyyy-mm-dd hh:mm:ss" with a time).
QString excelNumberFormat(const QString &format, ColumnType type, bool hasTime);

} // namespace orv::writers
