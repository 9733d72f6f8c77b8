#pragma once

#include "reportitem.h"

#include <QByteArray>
#include <QString>

namespace orv {

// The older binary set files ("Version 1.0", "Version 0.5"): fixed slots of 2554 bytes,
// slot 0 the header, slot k item k-1. Texts are blank-padded single-byte fields.
inline constexpr int kLegacySlot = 2554;
inline constexpr int kLegacyHeader = 4116;

struct LegacyHeader
{
    QString version;   // the first 15 characters, trimmed
    QString timerDate; // 8 characters as they stand
    QString timerTime; // 8 characters as they stand
    char displayFlag = ' ';
};
LegacyHeader readLegacyHeader(QByteArrayView bytes);

// The item of one 2554-byte record; texts trimmed, numbers copied as they are.
ReportItem ConvertLegacyItem(QByteArrayView record);

// Whether the record names a report (its report name, trimmed, is neither empty nor
// starts with a zero character).
bool legacyRecordInUse(QByteArrayView record);

// Whether "date time" of the header forms a valid date and time.
bool legacyTimerValid(const QString &date, const QString &time);

} // namespace orv
