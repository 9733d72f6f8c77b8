/*
 * Tracks group changes row by row for a Paginator. startRow compares each row's group keys with
 * the previous row's, closes the groups that ended (writing their subtotals) and opens the new
 * ones with headers. add feeds values into per-column accumulators for every level and for the
 * whole report, and finish closes every group and hands the grand-total row to the paginator. The
 * calls must come as startRow, that row's add calls, the next startRow and so on, then finish.
 * groupLevels builds the levels, borrowing the format and heading of a column with the same field.
 */
#include "groupbreaks.h"

namespace orv::engine {

GroupBreaks::GroupBreaks(QList<GroupLevel> levels, const QList<ColumnDefinition> &columns,
                         QList<ValueFormat> formats, Paginator &pages)
    : m_levels(std::move(levels)), m_formats(std::move(formats)), m_pages(pages)
{
    // m_totals holds one copy of this per-column scope for each group level plus one at the back:
    // index l is level l and the last index is the grand total.
    std::vector<Accumulator> scope;
    for (const ColumnDefinition &c : columns) {
        m_kinds << c.total;
        m_aligns << c.align;
        scope.emplace_back(c.total);
        m_anyTotal = m_anyTotal || c.total != Total::None;
    }
    m_totals.assign(size_t(m_levels.size()) + 1, scope);
}

QString GroupBreaks::header(const GroupLevel &level, const QString &value)
{
    QString text = level.header;
    text.replace(QStringLiteral("{value}"), value);
    // A header is one line, whatever the library or a parameter holds.
    for (QChar &ch : text) {
        // Control characters such as newlines and tabs become spaces.
        if (ch.unicode() < 0x20)
            ch = u' ';
    }
    return text;
}

QString GroupBreaks::valueText(const GroupLevel &level, const GroupKey &key)
{
    if (key.type == ValueType::Null) {
        const QString empty = level.format.emptyText();
        // A null key shows the format's empty text, or "(none)" when that text is empty.
        return empty.isEmpty() ? QStringLiteral("(none)") : empty;
    }
    QString text = level.format.format(key.type, key.text, key.number);
    for (QChar &ch : text) {
        if (ch.unicode() < 0x20)
            ch = u' ';
    }
    return text;
}

QList<Cell> GroupBreaks::totalCells(const std::vector<Accumulator> &totals) const
{
    QList<Cell> cells;
    for (qsizetype c = 0; c < m_kinds.size(); ++c) {
        Cell cell = totals[size_t(c)].cell(m_formats.at(c));
        // An explicit column alignment applies only to cells that carry a total; an Auto column
        // keeps the accumulator's alignment.
        if (m_aligns.at(c) != Align::Auto && m_kinds.at(c) != Total::None)
            cell.align = m_aligns.at(c);
        cells << cell;
    }
    return cells;
}

// Ends the groups from the innermost down to level.
void GroupBreaks::closeFrom(int level)
{
    // Closes innermost first, so an inner subtotal comes before the outer one. With three levels
    // and level 1 changing, level 2 and then level 1 are closed and their accumulators reset,
    // while level 0 keeps counting.
    for (int l = int(m_levels.size()) - 1; l >= level; --l) {
        const GroupLevel &group = m_levels.at(l);
        if (group.subtotals && m_anyTotal) {
            m_pages.groupTotals(l, QStringLiteral("Total ") + valueText(group, m_keys.at(l)),
                                totalCells(m_totals[size_t(l)]));
        }
        for (Accumulator &a : m_totals[size_t(l)])
            a.reset();
    }
}

void GroupBreaks::startRow(const QList<GroupKey> &keys)
{
    int changed = 0;
    if (m_started) {
        // changed ends as the first level whose key differs. keys must have an entry for every
        // level; when all of them are equal the row continues the current groups and nothing is
        // closed or opened.
        while (changed < m_levels.size() && keys.at(changed) == m_keys.at(changed))
            ++changed;
        if (changed == m_levels.size())
            return;
        closeFrom(changed);
    }
    m_started = true;
    m_keys = keys;
    // The headers that start together stay together: when one of them starts a page, the
    // page breaks before the first.
    const int count = int(m_levels.size());
    bool newPage = false;
    // When any level being opened asks for a new page, only the first header opened requests it,
    // so headers that open together stay on one page. The last argument counts the levels from
    // this one inward.
    for (int l = changed; l < count; ++l)
        newPage = newPage || m_levels.at(l).newPage;
    for (int l = changed; l < count; ++l) {
        const GroupLevel &group = m_levels.at(l);
        m_pages.groupHeader(l, header(group, valueText(group, keys.at(l))), l == changed && newPage,
                            count - l);
    }
}

void GroupBreaks::add(int column, ValueType type, double number, QStringView text)
{
    if (m_kinds.at(column) == Total::None)
        return;
    // Each value goes into every scope at once, the group levels and the grand total alike.
    for (std::vector<Accumulator> &scope : m_totals)
        scope[size_t(column)].add(type, number, text);
}

void GroupBreaks::finish()
{
    // When no row ever came, no group was opened and no subtotals are written.
    if (m_started)
        closeFrom(0);
    QList<Cell> cells;
    if (m_anyTotal) {
        cells = totalCells(m_totals.back());
        // Without groups "Total" stands in the first column only when that has no total of
        // its own; a grouped report names its grand total wherever there is room.
        if (!m_levels.isEmpty())
            cells = withLabel(cells, QStringLiteral("Grand total"));
        else if (!m_kinds.isEmpty() && m_kinds.first() == Total::None)
            cells[0] = Cell{QStringLiteral("Total"), Align::Left, false};
    }
    m_pages.finish(cells);
}

QList<GroupLevel> groupLevels(const QList<GroupDefinition> &groups,
                              const QList<ColumnDefinition> &columns,
                              const QList<ValueFormat> &formats)
{
    QList<GroupLevel> levels;
    for (const GroupDefinition &g : groups) {
        // The field as it shows, without the sort direction that may follow it.
        QString field = g.field.trimmed();
        // Removes one trailing DESC or ASC in any letter case, so " c.name desc " becomes
        // "c.name".
        for (const QString &word : {QStringLiteral(" DESC"), QStringLiteral(" ASC")}) {
            if (field.endsWith(word, Qt::CaseInsensitive)) {
                field = field.chopped(word.size()).trimmed();
                break;
            }
        }
        GroupLevel level;
        level.newPage = g.newPage;
        level.subtotals = g.subtotals;
        ColumnDefinition byField;
        byField.field = field;
        // The default heading is the one a column with this field would show. The first column
        // with the same field, compared without case, supplies its own format and heading instead.
        QString heading = byField.displayHeading();
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0) {
                level.format = formats.at(c);
                heading = columns.at(c).displayHeading();
                break;
            }
        }
        // A level without its own header reads "heading: {value}", and header() later puts the
        // value in place of {value}.
        level.header = g.header.isEmpty() ? heading + QStringLiteral(": {value}") : g.header;
        levels << level;
    }
    return levels;
}

} // namespace orv::engine
