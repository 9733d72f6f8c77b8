#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

// One condition of the query editor. The value is kept exactly as typed: it is never
// quoted, escaped or checked here (the runtime binds every literal it reads).
struct QueryRow
{
    QString field; // empty: no field chosen (the row is skipped when built)
    bool negated = false;
    QString op;    // one of queryOperators(), or empty
    QString value; // for InRange/InList the remaining arguments, for Like the pattern
    bool operator==(const QueryRow &) const = default;
};

// The ten operators in the order the operator boxes list them (FillOperatorList's data).
const QStringList &queryOperators();

// One entry of the usage box: what it shows and the code stored as RI_QUERY.
struct FilterUsageEntry
{
    QString text;
    char16_t code;
};

// "Use Saved Query" (S), "Combine Queries (AND)" (C), "Override Saved Query" (O),
// "No Query" (E), "Build at Run Time" (?), in that order.
const QList<FilterUsageEntry> &filterUsages();

// The position in filterUsages() of a stored code (a character code); 0, "Use Saved
// Query", for a code that is not listed (also the absent code -1 and 0).
int filterUsageIndex(int code);

// Only "C" and "O" pass RI_FILTER to the runtime.
bool usageTakesQuery(int code);

// The rows joined with " .AND. ", each preceded by " Not " when negated; rows without a
// field are skipped. The text is not trimmed (a negated first row leaves a leading blank).
QString BuildQueryFilter(const QList<QueryRow> &rows);

// The rows read back from a stored filter, and why reading stopped early (empty when the
// whole text was read). The rows read before a failure stay; the row that failed is not
// among them.
struct ParsedQueryFilter
{
    QList<QueryRow> rows;
    QString failure;
    bool ok() const { return failure.isEmpty(); }
};

// Reads a filter written by BuildQueryFilter (or typed in its form). Searches are
// case-sensitive (".and." is not a separator). With `fieldNames`, a field that is not
// among them, ignoring letter case, fails the row; a field that is found takes the list's
// spelling. A non-empty operator that is not one of queryOperators() fails likewise.
ParsedQueryFilter ParseQueryFilter(const QString &text);
ParsedQueryFilter ParseQueryFilter(const QString &text, const QStringList &fieldNames);

// Whether the dialog may store the query: always for "S", "E" and "?"; for "C" and "O" a
// non-empty free text (blanks count) in free-text mode, or at least one row (with or
// without a field) in row mode.
bool CheckQueryProvided(int usageCode, bool freeTextMode, const QString &freeText, int rowCount);

} // namespace orv
