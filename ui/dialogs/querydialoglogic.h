#pragma once

#include "prompter.h"
#include "queryfilter.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class ReportSet;
class RuntimeAccess;
struct ReportItem;

// The rules of the Query Settings dialog without its widgets: which controls show for a
// usage and mode, the scroll bar of the row editor, the loading of an item's query into
// rows, the OK check and the store, the field names from the runtime, and Copy -> Queries.
namespace querydialog {

// What ShowControls does to the dialog. Add and Remove always show and hide together.
struct Controls
{
    bool rowPanel = false;
    bool addRemove = false;
    bool advancedBox = false;
    bool runtimeLabel = false; // "Runtime Query"
    bool hint = false;
    // nullopt: the free-text box keeps whatever visibility it had.
    std::optional<bool> freeText;
    bool freeTextOverPanel = false; // the free text takes the row panel's place and size
    bool clearFreeText = false;
    bool clearRows = false; // every row's field, Not and operator unchosen, value emptied
    bool operator==(const Controls &) const = default;
};

// For a usage other than "C" and "O" the query controls hide (the free text keeps its
// state); otherwise row mode shows the rows and resets them, free-text mode shows the text.
Controls ShowControls(int usageCode, bool advanced);

// The vertical scroll bar of the row editor (its minimum is 1).
struct Scroll
{
    int maximum = 1;
    bool enabled = false;
    int value = 1;
    bool operator==(const Scroll &) const = default;
};

// After a row was added as row `rowCount`: the maximum lets the last row reach the bottom
// of the panel; when the new row's bottom (rows lie at (n - value) * rowHeight) falls
// below the panel the bar is enabled and scrolled to its end, otherwise disabled.
Scroll scrollAfterAdd(int rowCount, int rowHeight, int panelHeight, Scroll current);

// The top of row n in the panel.
inline int rowTop(int row, int scrollValue, int rowHeight)
{
    return (row - scrollValue) * rowHeight;
}

// The row whose field box spans height y of the panel (the first such row, from row 1),
// or 0 for none.
int rowAtHeight(int y, int rowCount, int scrollValue, int rowHeight);

// The Not box: its index after the space bar or a double click (blank 0 <-> "Not" 1); a box
// with nothing chosen (-1) stays so.
int toggleNot(int index);

// What the dialog starts from for an item.
struct Load
{
    int usageIndex = 0;
    bool advanced = false;
    QString freeText;              // the item's filter, trimmed, in free-text mode
    QString savedFilter;           // the report's own query, trimmed
    QList<QueryRow> rows;          // in row mode, as far as they could be read
    std::optional<Prompt> failure; // reading stopped early
};

// `fieldNames` are the entries of a row's field list (empty when the report could not be
// opened: then any row with a field fails).
Load loadQuery(const ReportItem &item, const QString &savedFilter, const QStringList &fieldNames);

// The expression OK stores: the free text exactly as typed, or the rows built.
QString queryExpression(bool freeTextMode, const QString &freeText, const QList<QueryRow> &rows);

// OK: checks the query and stores usage, expression and mode into the item; returns the
// message that refuses it instead (nothing stored then). The caller marks the set changed.
// Line breaks in the free text become blanks. "Combine" needs a condition of its own, and
// the query the runtime gets (for "Combine" joined with `savedFilter`) must fit its buffer.
std::optional<Prompt> storeQuery(ReportItem &item, int usageCode, bool freeTextMode,
                                 const QString &freeText, const QList<QueryRow> &rows,
                                 const QString &savedFilter = QString());

// The query the runtime gets for "Combine": both queries enclosed and joined with AND, or
// the own one alone when the report saves none.
QString combinedQuery(const QString &own, const QString &savedFilter);

// The free text with each line break (CR LF, CR or LF) turned into one blank.
QString joinLines(const QString &text);

// The field names of the item's report as the runtime lists them, and the message to show
// when the report could not be opened or reading failed (the names read so far stay).
struct FieldNames
{
    QStringList names;
    std::optional<Prompt> message;
};
FieldNames readFieldNames(RuntimeAccess &access, const ReportItem &item);

// Copy -> Queries: every item takes the current item's usage and expression (each keeps
// its own mode); the set is marked changed. Returns the message to show, or nullopt when
// there is no current item.
std::optional<Prompt> copyQueries(ReportSet &set);

} // namespace querydialog
} // namespace orv
