#pragma once

#include <functional>

namespace orv {

class ReportSet;
struct ReportItem;

// What an item dialog's OK hands back: the change it makes to the item. The dialog reads the
// item but never writes it; it passes the change to the commit its caller gave it, and the
// caller changes the item. One OK is one commit, which an undo stack can take over.
using ItemEdit = std::function<void(ReportItem &item)>;
using ItemCommit = std::function<void(const ItemEdit &edit)>;

// The commit of a dialog opened for an item of a set: the change goes into the item and the
// set is marked changed, even when nothing differs.
ItemCommit commitTo(ReportSet &set, ReportItem &item);

} // namespace orv
