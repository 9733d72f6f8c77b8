#pragma once

#include "library/reportdefinition.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace orv::engine {

// The canonical text of a report library: one [[report]] table per report, its keys in a
// fixed order, each key left out where it holds the reader's default, and the join, column
// and group tables indented under it. ReportLibrary reads it back to the same reports, and
// writing what it read gives the same bytes again. Parameters are written in the order of
// their names, the order the reader lists them in. UTF-8, lines ending in LF.
QByteArray writeLibrary(const QList<ReportDefinition> &reports);

// True when the TOML text holds a comment: a '#' outside every string.
bool holdsComments(QByteArrayView toml);

} // namespace orv::engine
