/*
 * Decides each column's heading alignment from its own setting or from its types, and fills those
 * alignments and the decimal points of the formats into a layout, using the built query and the
 * open cursor.
 */
#include "columnlayout.h"

namespace orv::engine {

Align headingAlign(const ColumnDefinition &column, DeclaredType computed, DeclaredType declared)
{
    if (column.align != Align::Auto)
        return column.align;
    const DeclaredType type = computed != DeclaredType::Unknown ? computed : declared;
    return type == DeclaredType::Integer || type == DeclaredType::Real ? Align::Right : Align::Left;
}

void settleColumns(QList<LayoutColumn> &layout, const QueryResult &query, const RowCursor &cursor,
                   const QLocale &locale)
{
    // Stops at the shorter of the layout and the query's columns, so extra layout entries keep
    // their values. computedTypes.value gives Unknown for a column it lacks.
    for (qsizetype c = 0; c < layout.size() && c < query.columns.size(); ++c) {
        layout[c].headingAlign =
            headingAlign(query.columns.at(c), query.computedTypes.value(c, DeclaredType::Unknown),
                         cursor.declaredType(int(c)));
        const ColumnDefinition &column = query.columns.at(c);
        layout[c].decimalPoint =
            ValueFormat(column.format, column.emptyText, locale).decimalPoint();
    }
}

} // namespace orv::engine
