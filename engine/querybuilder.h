#pragma once

#include "datasource.h"
#include "library/reportdefinition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <expression.h>
#include <functional>
#include <optional>
#include <sqldialect.h>

namespace orv::engine {

// The tables a report reads and their columns, as the data source's catalog spells them, and
// how that source spells SQL. Every statement of a run or a check is built from it.
struct ReportSchema
{
    const data::SqlDialect *dialect = &data::sqliteDialect();
    QString master;
    TableColumns masterColumns;
    QStringList joinTables;          // per join of the report, in order
    QList<TableColumns> joinColumns; // per join of the report, in order
};

// The part of a report a fault of readSchema or buildQuery lies in, so that an editor can
// show it beside that setting. index: the join, column, group or sort term (from 0).
struct ReportPlace
{
    enum class Part { None, Master, Join, Column, Filter, Group, Sort };
    Part part = Part::None;
    int index = -1;
};

struct SchemaResult
{
    bool ok = false;
    QString error;
    ReportPlace place; // the master or the join whose table cannot be read
    ReportSchema schema;
};

SchemaResult readSchema(Connection &connection, const QString &master,
                        const QStringList &joinTables);

struct QueryResult
{
    bool ok = false;
    QString error;
    ReportPlace place; // where the error lies (Filter: any of the filters)
    QString sql;
    QVariantList binds; // in the order of the ? placeholders of sql
    QList<ColumnDefinition> columns;
    // Per column, what its expression computes whatever the source (Unknown for a plain
    // field: the source declares it).
    QList<DeclaredType> computedTypes;
    // The report's groups, outermost first: their values follow the columns in each row,
    // and the rows come sorted by them before the report's own sort.
    QList<GroupDefinition> groups;

    // How many values each row of the statement holds: the columns, then the group values.
    qsizetype valuesPerRow() const { return columns.size() + groups.size(); }
};

// A sort term split into its field or expression and its direction (" ASC", " DESC" or
// empty); offset: where the expression starts in term.
struct SortTerm
{
    QString text;
    QString direction;
    int offset = 0;
};
SortTerm splitSortTerm(const QString &term);

// The fields of report as its run resolves them: the master's columns, then each join's by
// its alias (a bare name the master lacks: the first join that has it), quoted for the
// schema's dialect. The resolver keeps copies of both.
expr::FieldResolver reportFields(const ReportDefinition &report, const ReportSchema &schema);

using ParameterLookup = std::function<std::optional<QString>(const QString &name)>;

// The one SELECT a report runs. filters are ANDed (each one whole, in parentheses); every
// field is checked against the schema and quoted, every literal and parameter bound.
// outermostGroup, when given, keeps only the rows whose outermost group has that value (a
// null QVariant: the rows where it is null): one file of an output split by group.
QueryResult buildQuery(const ReportDefinition &report, const ReportSchema &schema,
                       const QStringList &filters, const ParameterLookup &parameters,
                       const QVariant *outermostGroup = nullptr);

} // namespace orv::engine
