#pragma once

#include "datasource.h"
#include "querybuilder.h"
#include "textlayout.h"
#include "valueformat.h"

#include <QList>
#include <QLocale>

namespace orv::engine {

// Where a column's heading stands: the column's own alignment, else right over numbers as
// the type its expression computes says, else as the data source declares the column;
// left when neither knows. The values never decide, so that an empty first row or another
// source gives the same headings.
Align headingAlign(const ColumnDefinition &column, DeclaredType computed, DeclaredType declared);

// The heading alignments and decimal points of the report's columns, for the outputs that
// place them (painted pages, RTF).
void settleColumns(QList<LayoutColumn> &layout, const QueryResult &query, const RowCursor &cursor,
                   const QLocale &locale);

} // namespace orv::engine
