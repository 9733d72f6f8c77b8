#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace orv {

// Output file names with placeholders, filled when the report runs, so that a set run
// every night keeps each night's file:
//   {date}            the run date as yyyy-MM-dd
//   {date:PATTERN}    the run date in a Qt date pattern (d M y and separators)
//   {time:PATTERN}    the run time in a Qt time pattern (h H m s z a A and separators)
//   {report}          the report's name
//   {param:NAME}      the value of the report parameter NAME
//   {group}           the value of the report's outermost group: the report is written
//                     once per group value, each file a whole report of that group's rows
// Filled-in texts never add a folder: "/", "\" and control characters become "_", and a
// text of only dots becomes "_". A name without "{" comes back as it is.
struct OutputNameContext
{
    QDateTime moment;
    QString report;
    // The parameter's current value, or nothing when the report has no such parameter.
    std::function<std::optional<QString>(const QString &name)> parameter;
    // The outermost group's value of the file being named; nothing when the output is not
    // split by group, and {group} is then an error.
    std::optional<QString> group;
};

struct OutputNameResult
{
    QString name;
    QString error; // names the placeholder or pattern at fault; empty on success
    bool ok() const { return error.isEmpty(); }
};

OutputNameResult expandOutputName(const QString &name, const OutputNameContext &context);

// Whether the name holds {group}: the output is split into one file per group value.
bool splitsByGroup(const QString &name);

// A text made safe as one part of a file name.
QString safeFileNamePart(const QString &text);

} // namespace orv
