#pragma once

#include <QList>
#include <QString>

namespace orv {
class ReportSet;
} // namespace orv

namespace orv::cli {

// --only-failed RESULTS.json: the places (0-based) of the items that failed in an earlier
// --json result of the set at `setPath`. The results must be a complete one (their summary
// line names the set) of this set, and each failed item must still be the same report of
// the same library at its place; otherwise nothing runs. The file is only read.
struct FailedItems
{
    QList<int> places;
    QString error; // why the results cannot be used; empty when they can
};
FailedItems readFailedItems(const QString &resultsFile, const ReportSet &set,
                            const QString &setPath);

} // namespace orv::cli
