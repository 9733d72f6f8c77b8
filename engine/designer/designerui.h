#pragma once

// The designer's windows in libttrpt-gui.so. Each needs a QApplication and runs modal.

#include "designerhost.h"
#include "rtdialogs.h"

#include <optional>

class QWidget;

namespace orv::engine::designer {

// The designer window on library (empty: a new, unsaved library) with report selected
// (empty: the first). Returns when the window closes; renamed is called after each save
// for each report renamed since the library was opened or last saved. Unavailable without
// a QApplication.
rtdialogs::Outcome runDesigner(QWidget *parent, Host &host, const QString &library,
                               const QString &report, const RenamedCallback &renamed);

// The "new report" assistant: data source, table, fields, groups, totals, title. Its
// report (checked against the catalog, named uniquely in host's library), or nullopt when
// cancelled. The caller adds it to the library.
std::optional<ReportDefinition> runNewReportAssistant(QWidget *parent, Host &host);

} // namespace orv::engine::designer
