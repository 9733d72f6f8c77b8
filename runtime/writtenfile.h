#pragma once

#include <QString>

namespace orv {

// A file a report's run wrote, as the runtime tells it (getWrittenFile). An output split by
// group writes one per value of the report's outermost group.
struct WrittenFile
{
    QString path;         // absolute
    bool split = false;   // one group's file of an output split by group
    QString group;        // that group's value as text (NULL: empty)
    bool hasMail = false; // the report names the field that holds each group's address
    QString mailTo;       // that address as the group's rows hold it (may be empty or wrong)
};

} // namespace orv
