#pragma once

#include "library/reportdefinition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace orv::engine {

// What a data source offers a new report: its tables, and each table's columns, as the
// catalog spells them. nullopt with *error set when the source cannot tell.
class Catalog
{
public:
    virtual ~Catalog() = default;
    virtual std::optional<QStringList> tables(QString *error) = 0;
    virtual std::optional<QStringList> columns(const QString &table, QString *error) = 0;
};

// A report made from one table: the answers of the "new report" steps.
struct NewReportRequest
{
    QString name;
    QString dataSource;
    QString table;
    QStringList fields; // empty: every column of the table
    QString group;      // a field to group by; empty: none
    QList<std::pair<QString, Total>> totals;
    QString title; // empty: the report's name
};

struct NewReportResult
{
    std::optional<ReportDefinition> report;
    QString error;
};

// The report of a request, its table and fields checked against the catalog and spelt as
// it spells them (letter case ignored). Each column is headed by its field's name in title
// case; widths are left to the layout.
NewReportResult makeNewReport(const NewReportRequest &request, Catalog &catalog);

// "sum", "count", "avg", "min" or "max" (letter case ignored); nullopt for any other.
std::optional<Total> totalFromName(const QString &name);

} // namespace orv::engine
