#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace orv {

// One join override of an item: the report's relation alias and the table to use for it.
struct JoinEntry
{
    QString alias;
    QString table;
    bool operator==(const JoinEntry &) const = default;
};

// One user parameter passed to the report.
struct ParameterEntry
{
    QString name;
    QString value;
    bool operator==(const ParameterEntry &) const = default;
};

// A report item: one report of a library plus the runtime settings to apply when it runs.
// A default-constructed item is the "empty place" of the storage (every field empty or 0);
// the new-item defaults come from ReportSet::BlankRecord.
//
// Absent values (only ever read from files, never produced by a command): -1 for
// RI_BEGPAGE, RI_ENDPAGE, RI_PRINTER and RI_QUERY, -2 for RI_DISPERR and RI_STATUS.
// The set writer writes no line for them.
struct ReportItem
{
    static constexpr int kJoinCount = 8;
    static constexpr int kParameterCount = 10;
    static constexpr std::int16_t kAbsentCode = -1;
    static constexpr double kAbsentPage = -1.0;
    static constexpr std::int16_t kAbsentFlag = -2;

    QString DataSource;
    QString UserName;
    QString Password; // plain in memory; scrambled in the set file
    QString DataBaseName;
    QString RI_REPORT;
    QString RI_LIBRARY;
    QString Description;
    QString RI_MASTER;
    QString Printer;
    QString RI_OUTFILE;
    std::int16_t RI_PRINTER = 0; // character code of the destination (DestinationCode)
    double RI_BEGPAGE = 0;
    double RI_ENDPAGE = 0;
    double RI_COPIES = 0;
    QString RI_FILTER;
    std::int16_t RI_QUERY = 0; // character code of the filter usage (FilterUsage)
    std::int16_t AdvancedFilter = 0;
    std::int16_t RI_DISPERR = 0; // yes/no: 0 no, -1 yes (any non-zero is yes)
    std::int16_t RI_STATUS = 0;
    std::array<JoinEntry, kJoinCount> Join{};
    std::array<ParameterEntry, kParameterCount> Parameter{};
    QString RI_WPTR;
    QString RI_WPORT;
    QString RI_WTITLE;

    bool operator==(const ReportItem &) const = default;
};

} // namespace orv
