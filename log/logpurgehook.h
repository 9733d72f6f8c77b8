#pragma once

namespace orv {

class ReportSet;

// Attaches the log purge to the set's open operation: when the "AutoPurgeLog" setting is
// on, opening a set first cuts its log back from "AutoPurgeLimit" to "AutoPurgeDownTo"
// bytes, asking the user first when `confirm` is true (the desktop program; the
// command-line runner purges without asking, since the user turned the purge on).
void attachLogPurge(ReportSet &set, bool confirm);

} // namespace orv
