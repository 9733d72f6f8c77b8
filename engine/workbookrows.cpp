/*
 * Passes the rows from forEachRow to a workbook writer and adds a subtotal row whenever a group
 * ends. start() builds the writer's columns and opens the output. take() first checks the row's
 * group keys, so a group that has ended is closed (and its subtotal written) before the new row.
 * It then converts the row's values and adds each totalled value to every total scope. finish()
 * closes the groups still open and writes the report's total. m_totals holds one accumulator
 * vector per group level and one last vector for the whole report. closing a level resets only
 * that level's vector.
 */
#include "layout/accumulator.h"
#include "layout/groupbreaks.h"
#include "rowloop.h"
#include "workbookwriter.h"

#include <vector>

namespace orv::engine {
namespace {

// The rows of a workbook: typed as the data destinations type them, with the report's
// column formats, and a subtotal row where each group ends. The groups' running totals
// are one set per level, so memory does not grow with the rows.
class WorkbookRows final : public RowReceiver
{
public:
    WorkbookRows(writers::WorkbookWriter &writer, const QueryResult &query,
                 const RunRequest &request)
        : m_writer(writer), m_query(query), m_request(request), m_values(query.columns.size()),
          m_keys(query.groups.size())
    {
        QList<ValueFormat> formats;
        for (const ColumnDefinition &c : query.columns) {
            formats << ValueFormat(c.format, c.emptyText, localeOf(request));
            // Stays false when no column has a total; then closeFrom writes no subtotal rows and
            // finish writes no total row.
            m_anyTotal = m_anyTotal || c.total != Total::None;
        }
        m_levels = groupLevels(query.groups, query.columns, formats);
        std::vector<Accumulator> scope;
        for (const ColumnDefinition &c : query.columns)
            scope.emplace_back(c.total);
        // One scope per level plus the report's scope, all starting from the same accumulators.
        // With two levels there are three scopes: index 0 for the outer group, index 1 for the
        // inner group, and index 2 for the report, which closeFrom never resets.
        m_totals.assign(size_t(m_levels.size()) + 1, scope);
    }

    // Group keys are then read from the cursor columns after the data columns (see startRow).
    bool readsGroups() const override { return true; }

    QString start(RowCursor &cursor, bool hasRow) override
    {
        for (qsizetype c = 0; c < m_query.columns.size(); ++c) {
            // The workbook also takes the report's format, and shows date-times as dates
            // with their time of day.
            writers::Column column = dataColumn(m_query, cursor, int(c), hasRow);
            column.format = m_query.columns.at(c).format;
            // A date-time column becomes a Date column flagged with a time of day, so take()
            // converts its values with the Date type.
            column.hasTime = cursor.declaredType(int(c)) == DeclaredType::DateTime;
            if (column.hasTime)
                column.type = writers::ColumnType::Date;
            m_columns << column;
        }
        // An empty string means success; any other text is the writer's error.
        return m_writer.begin(m_request.outputFile, m_columns) ? QString() : m_writer.errorString();
    }

    QString take(RowCursor &cursor) override
    {
        const int columns = int(m_query.columns.size());
        // Group changes are handled before the row's values are written, so a subtotal row comes
        // before the first row of the next group; without group keys this step is skipped.
        if (!m_keys.isEmpty() && !startRow(cursor, columns))
            return m_writer.errorString();
        for (int c = 0; c < columns; ++c) {
            const ValueType type = cursor.type(c);
            m_values[c] = dataValue(cursor, c, type, m_columns.at(c).type);
            if (m_query.columns.at(c).total == Total::None)
                continue;
            const auto text = cursor.text(c);
            const QString plain = QString::fromUtf8(text.data(), qsizetype(text.size()));
            // Non-numeric values pass 0 together with their text; what they add to the total is up
            // to the accumulator's kind.
            const double number =
                type == ValueType::Integer || type == ValueType::Real ? cursor.number(c) : 0;
            // Each row goes into every scope, so each scope holds the totals since its last reset.
            for (std::vector<Accumulator> &scope : m_totals)
                scope[size_t(c)].add(type, number, plain);
        }
        return m_writer.writeRow(m_values) ? QString() : m_writer.errorString();
    }

    // Ends the open groups and writes the report's totals.
    bool finish()
    {
        // m_started is false only when no row has arrived, so no group is open; otherwise every
        // level is closed, the innermost first.
        if (m_started && !closeFrom(0))
            return false;
        if (!m_anyTotal)
            return true;
        // The report's own scope is the last one; its label is "Total" when the report has no
        // group levels and "Grand total" when it has.
        return m_writer.totals(m_levels.isEmpty() ? QStringLiteral("Total")
                                                  : QStringLiteral("Grand total"),
                               totalValues(m_totals.back()));
    }

private:
    bool startRow(RowCursor &cursor, int columns)
    {
        // With 3 data columns and 2 group keys, the keys come from cursor columns 3 and 4. Only
        // Integer and Real keys get a number; all others get 0.
        for (int g = 0; g < int(m_keys.size()); ++g) {
            GroupKey &key = m_keys[g];
            key.type = cursor.type(columns + g);
            const auto text = cursor.text(columns + g);
            key.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
            key.number = key.type == ValueType::Integer || key.type == ValueType::Real
                             ? cursor.number(columns + g)
                             : 0;
        }
        // changed becomes the first level whose key differs from the open group's key. With open
        // keys (A, X) and a new row (A, Y), changed is 1, so only level 1 closes. If every key
        // matches, nothing closes; a change at level 0 closes all levels.
        int changed = 0;
        if (m_started) {
            while (changed < m_keys.size() && m_keys.at(changed) == m_open.at(changed))
                ++changed;
            if (changed < m_keys.size() && !closeFrom(changed))
                return false;
        }
        m_started = true;
        // Keeps the current keys, so later subtotal rows are labelled with the values of the group
        // that has ended.
        m_open = m_keys;
        return true;
    }

    bool closeFrom(int level)
    {
        // The innermost level goes first, so inner subtotal rows come before outer ones. A level's
        // accumulators are reset even when it writes no subtotal, so its totals start again with
        // the next group.
        for (int l = int(m_levels.size()) - 1; l >= level; --l) {
            const GroupLevel &group = m_levels.at(l);
            if (group.subtotals && m_anyTotal &&
                !m_writer.groupTotals(
                    l, QStringLiteral("Total ") + GroupBreaks::valueText(group, m_open.at(l)),
                    totalValues(m_totals[size_t(l)])))
                return false;
            for (Accumulator &a : m_totals[size_t(l)])
                a.reset();
        }
        return true;
    }

    // Gives one value per column, in column order, taken from each accumulator's value().
    static QVariantList totalValues(const std::vector<Accumulator> &scope)
    {
        QVariantList values;
        for (const Accumulator &a : scope)
            values << a.value();
        return values;
    }

    writers::WorkbookWriter &m_writer;
    const QueryResult &m_query;
    const RunRequest &m_request;
    QList<writers::Column> m_columns;
    QVariantList m_values;
    QList<GroupLevel> m_levels;
    // m_keys is refilled for every row; m_open holds the keys of the groups now open.
    QList<GroupKey> m_keys, m_open;
    std::vector<std::vector<Accumulator>> m_totals; // per level, then the report's
    bool m_anyTotal = false;
    bool m_started = false;
};

} // namespace

// Runs the row loop with a WorkbookRows receiver. If the loop fails, the writer is aborted, so no
// partial output is kept.
RunResult writeWorkbook(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                        const ProgressCallback &progress)
{
    writers::WorkbookWriter writer(writers::WorkbookWriter::kSheetRows, int(query.groups.size()));
    WorkbookRows receiver(writer, query, request);
    const RunResult result = forEachRow(cursor, query, progress, receiver);
    if (!result.ok) {
        writer.abort();
        return result;
    }
    // The receiver's finish must come first, because the subtotal and total rows are written
    // before the writer finishes. A failure here returns a failed result with code 'R', the
    // writer's error text and the row count the loop reached.
    if (!receiver.finish() || !writer.finish())
        return {false, 'R', writer.errorString(), 0, result.rows};
    return result;
}

} // namespace orv::engine
