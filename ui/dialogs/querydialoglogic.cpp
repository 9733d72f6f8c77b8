/*
 * Holds the Query Settings dialog's logic apart from its widgets. loadQuery turns an item's stored
 * filter into free text or parsed rows for editing. storeQuery checks the edited query against the
 * usage code, the set file's format and the runtime's filter buffer, then writes usage, expression
 * and mode into the item. readFieldNames opens the item's report through RuntimeAccess to list its
 * fields and ends that report on both success and exception. ShowControls, scrollAfterAdd,
 * rowAtHeight and toggleNot compute control states, and copyQueries spreads one item's query over
 * the whole set.
 */
#include "querydialoglogic.h"

#include "failure.h"
#include "reportitem.h"
#include "reportset.h"
#include "runtimeaccess.h"

#include <QByteArray>
#include <algorithm>

namespace orv::querydialog {

namespace {

// The runtime delivers field names into buffers of this size.
constexpr int kFieldNameWidth = 80;

QString trimBlanks(const QString &text)
{
    return TrimBlanks(text);
}

} // namespace

Controls ShowControls(int usageCode, bool advanced)
{
    Controls c;
    // A usage without a query leaves every flag at its default, so freeText stays nullopt.
    if (!usageTakesQuery(usageCode))
        return c;
    c.advancedBox = true;
    c.runtimeLabel = true;
    c.hint = true;
    if (advanced) {
        c.freeText = true;
        c.freeTextOverPanel = true;
    } else {
        c.freeText = false;
        c.clearFreeText = true;
        c.rowPanel = true;
        c.addRemove = true;
        c.clearRows = true;
    }
    return c;
}

Scroll scrollAfterAdd(int rowCount, int rowHeight, int panelHeight, Scroll current)
{
    Scroll s = current;
    // This is the number of rows the panel holds, with none fitting for a zero row height.
    // Example: 10 rows of 20 pixels in a 100-pixel panel fit 5, so the maximum is 6, and row 10
    // then lies at (10 - 6) * 20 = 80 with its bottom at the panel's edge.
    const int fit = rowHeight > 0 ? panelHeight / rowHeight : 0;
    // A maximum below the minimum would drag the minimum down with it: the bar stays at 1.
    s.maximum = std::max(1, rowCount - fit + 1);
    s.value = std::min(s.value, s.maximum);
    // The bottom is measured with the scroll value from before the clamp above.
    const int bottom = rowTop(rowCount, current.value, rowHeight) + rowHeight;
    s.enabled = bottom > panelHeight;
    if (s.enabled)
        s.value = s.maximum;
    return s;
}

int rowAtHeight(int y, int rowCount, int scrollValue, int rowHeight)
{
    for (int n = 1; n <= rowCount; ++n) {
        const int top = rowTop(n, scrollValue, rowHeight);
        // Both edges count, so a y on the border between two rows picks the upper row.
        if (y >= top && y <= top + rowHeight)
            return n;
    }
    return 0;
}

int toggleNot(int index)
{
    if (index < 0)
        return index;
    // Any chosen index other than 0 becomes 0.
    return index == 0 ? 1 : 0;
}

Load loadQuery(const ReportItem &item, const QString &savedFilter, const QStringList &fieldNames)
{
    Load load;
    load.usageIndex = filterUsageIndex(item.RI_QUERY);
    load.savedFilter = trimBlanks(savedFilter);
    // Free-text mode takes the filter without parsing, so it needs no field names and sets no
    // failure.
    if (item.AdvancedFilter != 0) {
        load.advanced = true;
        load.freeText = trimBlanks(item.RI_FILTER);
        return load;
    }
    ParsedQueryFilter parsed = ParseQueryFilter(item.RI_FILTER, fieldNames);
    load.rows = std::move(parsed.rows);
    // Rows parsed before the failure stay in load.rows.
    if (!parsed.ok())
        load.failure = Prompt{parsed.failure + QStringLiteral(" in Query/Load."),
                              QStringLiteral("OrvantaS32"), PromptIcon::None};
    return load;
}

QString queryExpression(bool freeTextMode, const QString &freeText, const QList<QueryRow> &rows)
{
    return freeTextMode ? freeText : BuildQueryFilter(rows);
}

QString combinedQuery(const QString &own, const QString &savedFilter)
{
    const QString mine = trimBlanks(own);
    const QString saved = trimBlanks(savedFilter);
    if (saved.isEmpty())
        return mine;
    return u'(' + mine + QStringLiteral(") AND (") + saved + u')';
}

QString joinLines(const QString &text)
{
    QString joined = text;
    joined.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    joined.replace(u'\r', u' ');
    joined.replace(u'\n', u' ');
    joined.replace(QChar::LineSeparator, u' ');
    joined.replace(QChar::ParagraphSeparator, u' ');
    return joined;
}

std::optional<Prompt> storeQuery(ReportItem &item, int usageCode, bool freeTextMode,
                                 const QString &freeText, const QList<QueryRow> &rows,
                                 const QString &savedFilter)
{
    if (!CheckQueryProvided(usageCode, freeTextMode, freeText, int(rows.size())))
        return Prompt{QStringLiteral("Please provide a query, or select 'Use Saved Query' in "
                                     "the Query Usage list box."),
                      QStringLiteral("Orvanta"), PromptIcon::Critical};
    // Line breaks are joined before the checks below, so a multi-line free text is stored as one
    // line rather than refused.
    const QString expression = queryExpression(freeTextMode, joinLines(freeText), rows);
    // An empty own query would reach the runtime as "() AND (saved)", which no data source
    // accepts.
    if (usageCode == u'C' && expression.trimmed().isEmpty())
        return Prompt{QStringLiteral("Combining needs a query of its own: choose a field in a "
                                     "row, or type the query."),
                      QStringLiteral("Orvanta"), PromptIcon::Exclamation};
    // The set file holds one value per line and ends a value at "::": such a query would
    // come back cut at the next opening.
    if (expression.contains(QStringLiteral("::")) || expression.contains(u'\n') ||
        expression.contains(u'\r'))
        return Prompt{QStringLiteral("The query cannot contain \"::\" (two colons in a row) or "
                                     "line breaks: the set file could not keep it."),
                      QStringLiteral("Orvanta"), PromptIcon::Exclamation};
    if (usageTakesQuery(usageCode)) {
        const QString sent =
            usageCode == u'C' ? combinedQuery(expression, savedFilter) : trimBlanks(expression);
        // The limit counts UTF-8 bytes, not characters: each "ä" counts twice. For Combine, the
        // parentheses and " AND " add 9 bytes to the two queries.
        const qsizetype bytes = sent.toUtf8().size();
        if (bytes > RuntimeAccess::kFilterWidth)
            return Prompt{
                QStringLiteral("The query is too long: %1 bytes%2, and the runtime takes at "
                               "most %3.")
                    .arg(bytes)
                    .arg(usageCode == u'C' ? QStringLiteral(" with the saved query") : QString())
                    .arg(RuntimeAccess::kFilterWidth),
                QStringLiteral("Orvanta"), PromptIcon::Exclamation};
    }
    // The usage character is stored as its code, so "C" stores 67.
    item.RI_QUERY = std::int16_t(usageCode);
    item.RI_FILTER = expression;
    item.AdvancedFilter = freeTextMode ? 1 : 0;
    return std::nullopt;
}

FieldNames readFieldNames(RuntimeAccess &access, const ReportItem &item)
{
    FieldNames result;
    // The handle stays 0 when the selection throws, so the calls after the catch then get 0.
    std::int32_t handle = 0;
    try {
        access.ClearReportError();
        // Copies: the runtime writes library and report back, and the dialog changes the
        // item only on OK.
        QString library = item.RI_LIBRARY;
        QString report = item.RI_REPORT;
        const RuntimeAccess::Selection selection = access.SelectRuntimeReport(
            library, report, item.DataSource, item.UserName, item.Password);
        if (!selection.failure.isEmpty()) {
            result.message =
                Prompt{selection.failure, QStringLiteral("Program Error"), PromptIcon::Exclamation};
            // A failed selection returns here, before EndRuntimeReport is reached.
            return result;
        }
        handle = selection.handle;
        const auto failed = [&access] {
            return Prompt{access.lastErrorMessage() + QStringLiteral("\rFillBoxes/GetFields"),
                          QStringLiteral("Orvanta"), PromptIcon::None};
        };
        // Without a handle, the error of report 0 is checked, and the field loop below still runs
        // with handle 0.
        if (handle == 0 && access.GetCurrentReportError(0) != 0)
            result.message = failed();
        QByteArray buffer(kFieldNameWidth, '\0');
        RuntimeApi &api = access.api();
        // Each name arrives in an 80-byte buffer and is cut at its first NUL; the loop goes on
        // while the call returns nonzero.
        std::int32_t more = api.getFirstFieldName(handle, buffer.data(), kFieldNameWidth);
        while (more != 0) {
            result.names.append(TrimAtNull(buffer));
            // Zeroing before each call keeps a shorter name from carrying the tail of the one
            // before it.
            buffer.fill('\0');
            more = api.getNextFieldName(handle, buffer.data(), kFieldNameWidth);
        }
        // Our runtime opens the data source only when the fields are asked for: a source
        // that cannot be opened leaves the list empty with the error pending on the report.
        if (handle != 0 && result.names.isEmpty() && access.GetCurrentReportError(handle) != 0)
            result.message = failed();
    } catch (...) {
        // Any exception becomes a Program Error message, and the names read so far are kept.
        const Failure failure = describeFailure(std::current_exception());
        result.message =
            Prompt{failure.description, QStringLiteral("Program Error"), PromptIcon::Exclamation};
    }
    access.EndRuntimeReport(handle);
    // Ended here: the next selection must not end it a second time.
    access.forgetReport(handle);
    return result;
}

std::optional<Prompt> copyQueries(ReportSet &set)
{
    const ReportItem *current = set.currentItem();
    if (!current)
        return std::nullopt;
    const std::int16_t usage = current->RI_QUERY;
    const QString filter = current->RI_FILTER;
    // Only usage and filter are copied. AdvancedFilter stays per item, so the same text may be
    // loaded as free text in one item and parsed into rows in another.
    for (int i = 0; i < set.ItemCount; ++i) {
        set.item(i).RI_QUERY = usage;
        set.item(i).RI_FILTER = filter;
    }
    // The current item is rewritten with its own values too, and the set is marked changed in
    // every case.
    set.Changed = true;
    return Prompt{QStringLiteral("Query settings copied to all report items."),
                  QStringLiteral("Orvanta"), PromptIcon::Information};
}

} // namespace orv::querydialog
