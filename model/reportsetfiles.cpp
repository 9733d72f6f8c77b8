#include "reportset.h"

namespace orv {

bool ReportSet::SaveSet(const QString &)
{
    return false;
}

bool ReportSet::OpenReportSet(const QString &, const QString &)
{
    return false;
}

bool ReportSet::OpenAndLockFile(const QString &)
{
    return false;
}

} // namespace orv
