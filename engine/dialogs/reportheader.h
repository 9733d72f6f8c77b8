#pragma once

#include "rtdialogs.h"

class QFormLayout;
class QWidget;

namespace orv::rtdialogs {

// What the run-time prompts show of the report that asks: the title "What - Report name"
// (just what when the name is unknown), and rows naming the report and its library, for the
// top of the dialog.
QString reportWindowTitle(const QString &what, const QString &reportName);

// nullptr for a report without a name.
QFormLayout *reportRows(const ReportIdentity &report, QWidget *parent);

} // namespace orv::rtdialogs
