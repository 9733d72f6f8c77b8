/*
 * Builds the commit that applies a dialog's edit and marks the set changed.
 */
#include "itemedit.h"

#include "reportset.h"

namespace orv {

ItemCommit commitTo(ReportSet &set, ReportItem &item)
{
    return [&set, &item](const ItemEdit &edit) {
        edit(item);
        set.Changed = true;
    };
}

} // namespace orv
