#pragma once

#include "library/newreport.h"

#include <QString>
#include <QTextStream>

namespace orv::engine::designer {

// orvanta-designer --new: adds a report made from one table to a library, new or existing.
// The library is written only when everything was checked, through the file helper; on
// any error it stays as it was. Exit status 0, or 2 with the reason on err.
int addNewReport(const QString &libraryPath, const NewReportRequest &request, QTextStream &out,
                 QTextStream &err);

} // namespace orv::engine::designer
