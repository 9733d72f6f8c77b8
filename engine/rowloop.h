#pragma once

#include "datasource.h"
#include "datawriter.h"
#include "querybuilder.h"
#include "reportrunner.h"

#include <QLocale>
#include <QString>
#include <QVariant>

// The loop over a report's rows, shared by the runner's destinations (reportrunner.cpp)
// and the workbook (workbookrows.cpp).
namespace orv::engine {

// Takes the rows of the one loop over a cursor (forEachRow). A text returned stops the
// run with it.
class RowReceiver
{
public:
    virtual ~RowReceiver() = default;
    // False once no more rows are needed (the last wanted page is full).
    virtual bool wantsMoreRows() const { return true; }
    // Whether the groups' values (after the columns) are read, and so checked.
    virtual bool readsGroups() const { return false; }
    // Once, with the first row fetched (hasRow) or none: what only that row settles.
    virtual QString start(RowCursor &, bool /*hasRow*/) { return {}; }
    virtual QString take(RowCursor &cursor) = 0;
    // Every so many rows, before the progress callback.
    virtual QString checkpoint() { return {}; }
};

// The one loop over a cursor: every destination's rows pass here, with the check for
// binary data, the progress (and cancel) every few rows and the cursor's error.
RunResult forEachRow(RowCursor &cursor, const QueryResult &query, const ProgressCallback &progress,
                     RowReceiver &receiver);

// The writer's type of a data column: what the data source declares, else what the first
// row holds (an expression). Dates and date-times stored as text stay text unless the
// column is declared a date.
writers::ColumnType dataColumnType(DeclaredType declared, ValueType first);

// A data writer's column for the query's column `column`: its field name, heading, width
// and type (hasRow: the cursor stands on the first row, whose value may give the type).
writers::Column dataColumn(const QueryResult &query, RowCursor &cursor, int column, bool hasRow);

// The current row's value of a column as a data writer takes it.
QVariant dataValue(RowCursor &cursor, int column, ValueType type, writers::ColumnType columnType);

QLocale localeOf(const RunRequest &request);

// 'W' to a .xlsx file: the rows, typed, with each group's subtotals (workbookrows.cpp).
RunResult writeWorkbook(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                        const ProgressCallback &progress);

} // namespace orv::engine
