/*
 * Builds a ReportDefinition from a NewReportRequest by checking its table, fields, group and
 * totals against a Catalog and taking each name as the catalog spells it. makeNewReport asks for
 * the tables first, then for the chosen table's columns, and stops at the first problem with a
 * result that holds no report and a message. The helpers match names without letter case and list
 * at most twenty names in those messages, and totalFromName turns a total's text into a Total.
 */
#include "library/newreport.h"

namespace orv::engine {
namespace {

// The name as the list spells it, ignoring letter case; empty when it is not there.
QString spelled(const QStringList &names, const QString &wanted)
{
    // Only the wanted name is trimmed and the list's names are compared as they stand, so when two
    // names differ only by case, the first in the list wins.
    for (const QString &name : names) {
        if (name.compare(wanted.trimmed(), Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

QString listed(const QStringList &names)
{
    constexpr int kShown = 20;
    // At most twenty names are shown: with 25 names, the text is the first twenty followed by ",
    // ... (25 in all)".
    QString text = names.mid(0, kShown).join(u", ");
    if (names.size() > kShown)
        text += QStringLiteral(", ... (%1 in all)").arg(names.size());
    return text;
}

} // namespace

std::optional<Total> totalFromName(const QString &name)
{
    static const std::pair<const char *, Total> kNames[] = {{"sum", Total::Sum},
                                                            {"count", Total::Count},
                                                            {"avg", Total::Avg},
                                                            {"min", Total::Min},
                                                            {"max", Total::Max}};
    for (const auto &[text, total] : kNames) {
        // The input is trimmed and compared without case, so " SUM " gives Total::Sum.
        if (name.trimmed().compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return total;
    }
    return std::nullopt;
}

NewReportResult makeNewReport(const NewReportRequest &request, Catalog &catalog)
{
    const auto failed = [](const QString &why) { return NewReportResult{std::nullopt, why}; };
    // A name of blanks counts as no name; the stored name is the trimmed one.
    if (request.name.trimmed().isEmpty())
        return failed(QStringLiteral("The report needs a name"));
    QString error;
    const auto tables = catalog.tables(&error);
    if (!tables)
        return failed(
            QStringLiteral("Cannot list the tables of %1: %2").arg(request.dataSource, error));
    // An empty result from spelled is how a table absent from the catalog is detected.
    const QString table = spelled(*tables, request.table);
    if (table.isEmpty())
        return failed(QStringLiteral("Unknown table '%1' in %2; its tables: %3")
                          .arg(request.table, request.dataSource, listed(*tables)));
    const auto columns = catalog.columns(table, &error);
    if (!columns)
        return failed(QStringLiteral("Cannot read the columns of %1: %2").arg(table, error));
    const auto field = [&](const QString &wanted, QString *name) {
        *name = spelled(*columns, wanted);
        return !name->isEmpty();
    };
    const auto unknown = [&](const QString &wanted) {
        return failed(QStringLiteral("Unknown field '%1' in table %2; its fields: %3")
                          .arg(wanted, table, listed(*columns)));
    };

    ReportDefinition report;
    report.name = request.name.trimmed();
    report.title = request.title.isEmpty() ? report.name : request.title;
    report.dataSource = request.dataSource.trimmed();
    report.master = table;
    // With no fields requested, every catalog column becomes a report column in the catalog's
    // order. One requested field that the table lacks fails the whole report.
    for (const QString &wanted : request.fields.isEmpty() ? *columns : request.fields) {
        ColumnDefinition column;
        if (!field(wanted, &column.field))
            return unknown(wanted);
        // heading and name are still empty here, so displayHeading gives the catalog's field name
        // in title case, and that text is stored as the heading.
        column.heading = column.displayHeading();
        report.columns << column;
    }
    // At most one group is made, and its field need not be among the report's columns.
    if (!request.group.trimmed().isEmpty()) {
        GroupDefinition group;
        if (!field(request.group, &group.field))
            return unknown(request.group);
        report.groups << group;
    }
    // A total must name a field that is both in the table and among the report's columns. A later
    // total for the same field overwrites an earlier one.
    for (const auto &[wanted, total] : request.totals) {
        QString name;
        if (!field(wanted, &name))
            return unknown(wanted);
        auto column = std::find_if(report.columns.begin(), report.columns.end(),
                                   [&](const ColumnDefinition &c) { return c.field == name; });
        if (column == report.columns.end())
            return failed(
                QStringLiteral("The total of '%1' needs it among the report's fields").arg(name));
        column->total = total;
    }
    return {report, {}};
}

} // namespace orv::engine
