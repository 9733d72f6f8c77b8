#pragma once

#include "accumulator.h"
#include "datasource.h"
#include "library/reportdefinition.h"
#include "textlayout.h"
#include "valueformat.h"

#include <QList>
#include <QString>
#include <vector>

namespace orv::engine {

// A group's value in the current row.
struct GroupKey
{
    ValueType type = ValueType::Null;
    QString text; // as the data source gives it
    double number = 0;

    bool operator==(const GroupKey &other) const
    {
        return type == other.type && text == other.text;
    }
};

// One group level as the report shows it.
struct GroupLevel
{
    QString header; // parameters inserted; {value} stands for the group's value
    bool newPage = false;
    bool subtotals = true;
    ValueFormat format; // how the value reads in the header and the totals label
};

// The groups and totals of one report, computed in one pass over rows that arrive sorted by
// the groups: one set of running totals per level and one for the report, so memory does
// not grow with the rows. It tells the paginator where groups start and end.
class GroupBreaks final
{
public:
    // columns: the report's columns (their totals, formats and alignment).
    GroupBreaks(QList<GroupLevel> levels, const QList<ColumnDefinition> &columns,
                QList<ValueFormat> formats, Paginator &pages);

    bool hasTotals() const { return m_anyTotal; }
    // Before a row's cells: keys holds the row's value of each level, outermost first.
    void startRow(const QList<GroupKey> &keys);
    void add(int column, ValueType type, double number, QStringView text);
    // Ends the open groups, then the report with its totals.
    void finish();

    // The header and the label of a group with this value.
    static QString header(const GroupLevel &level, const QString &value);
    static QString valueText(const GroupLevel &level, const GroupKey &key);

private:
    QList<Cell> totalCells(const std::vector<Accumulator> &totals) const;
    void closeFrom(int level);

    QList<GroupLevel> m_levels;
    QList<Total> m_kinds;
    QList<Align> m_aligns;
    QList<ValueFormat> m_formats;
    Paginator &m_pages;
    bool m_anyTotal = false;
    bool m_started = false;
    QList<GroupKey> m_keys;                         // of the open groups
    std::vector<std::vector<Accumulator>> m_totals; // per level, then the report's last
};

// The report's groups as the runner shows them: a header by default ("Region: {value}"),
// the format of a column showing the same field.
QList<GroupLevel> groupLevels(const QList<GroupDefinition> &groups,
                              const QList<ColumnDefinition> &columns,
                              const QList<ValueFormat> &formats);

} // namespace orv::engine
