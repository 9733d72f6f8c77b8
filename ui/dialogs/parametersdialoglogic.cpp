/*
 * Turns an item's fixed parameter slots into editable rows and back, and copies parameters between
 * the items of a report set. rowsFor reads the slots up to the first empty name. addRowRefusal and
 * refusal decide whether a row may be added and whether OK may proceed. store packs the named rows
 * back into the slots. copyParameters works directly on the set's items and returns a text account
 * of what it did.
 */
#include "parametersdialoglogic.h"

#include "reportset.h"
#include "settextrules.h"

namespace orv {

namespace {
const QString kLineBreak = QStringLiteral("\r\n");
}

QList<ParametersDialogLogic::Row> ParametersDialogLogic::rowsFor(const ReportItem &item)
{
    QList<Row> rows;
    for (const ParameterEntry &p : item.Parameter) {
        if (p.name.isEmpty())
            break;
        rows.append(Row{p.name, p.value});
    }
    // An item with no parameters still yields one blank row.
    if (rows.isEmpty())
        rows.append(Row{});
    return rows;
}

std::optional<QString> ParametersDialogLogic::addRowRefusal(int rowCount)
{
    if (rowCount < kMaxRows)
        return std::nullopt;
    return QStringLiteral("No more than %1 parameters are allowed.").arg(kMaxRows);
}

std::optional<QString> ParametersDialogLogic::refusal(const QList<Row> &rows)
{
    for (const Row &row : rows) {
        // Blank-named rows are not checked, because store drops them.
        if (row.name.trimmed().isEmpty())
            continue;
        // A name ending in ":" would run into the "::" written after it.
        if (holdsFieldMarker(row.name) || row.name.endsWith(u':'))
            return QStringLiteral("The parameter name \"%1\" cannot contain \"::\" or end with "
                                  "\":\", because the report set file could not keep it.")
                .arg(row.name);
        if (holdsFieldMarker(row.value))
            return QStringLiteral("The value of the parameter \"%1\" cannot contain \"::\", "
                                  "because the report set file could not keep it.")
                .arg(row.name);
    }
    return std::nullopt;
}

void ParametersDialogLogic::store(ReportItem &item, const QList<Row> &rows)
{
    int j = 0;
    for (const Row &row : rows) {
        // Rows after the first kMaxRows named ones are dropped.
        if (j >= kMaxRows)
            break;
        if (row.name.trimmed().isEmpty())
            continue;
        // Names and values keep any blanks around them; only the emptiness test trims.
        item.Parameter[j++] = ParameterEntry{row.name, row.value};
    }
    // Emptying the remaining slots leaves no earlier parameter behind the packed ones.
    for (; j < kMaxRows; ++j)
        item.Parameter[j] = ParameterEntry{};
}

QString copyParameters(ReportSet &set, int source, ParameterCopyMode mode)
{
    const bool all = mode == ParameterCopyMode::All;
    QString result = QStringLiteral("Parameter copy results:") + kLineBreak + kLineBreak;
    bool overLimit = false;
    // Items that were given a parameter they did not have; a report that does not declare
    // it refuses the item at its run.
    QList<bool> appended(set.ItemCount, false);
    // The source's slots are read afresh for each parameter: an earlier copy may have
    // changed a later slot of the source itself (a name held twice).
    for (int i = 0; i < ReportItem::kParameterCount; ++i) {
        const ParameterEntry from = set.item(source).Parameter[i];
        if (from.name.isEmpty())
            continue;
        // Names match without regard to case: a source "Date" updates "DATE" in another item.
        const QString key = from.name.toUpper();
        int copied = 0;
        int refused = 0;
        for (int k = 0; k < set.ItemCount; ++k) {
            auto &slots = set.item(k).Parameter;
            int l = 0;
            bool matched = false;
            // The scan stops at the first empty name, the same end rowsFor uses; afterwards l is
            // that free slot, or kParameterCount when every slot is filled.
            for (; l < ReportItem::kParameterCount && !slots[l].name.isEmpty(); ++l) {
                if (slots[l].name.toUpper() == key) {
                    slots[l].value = from.value;
                    ++copied;
                    matched = true;
                    break;
                }
            }
            // In Defined mode, or after a match, nothing is appended.
            if (!all || matched)
                continue;
            if (l >= ReportItem::kParameterCount) {
                ++refused;
                overLimit = true;
            } else {
                slots[l] = from;
                appended[k] = true;
            }
        }
        // The source always matches its own name, so copied - 1 counts the other items updated; a
        // name held by the source and two other items shows 2.
        if (!all)
            result += from.name + QStringLiteral("- ") + QString::number(copied - 1) + kLineBreak;
        else if (refused > 0)
            result += from.name + QStringLiteral(": ") + QString::number(refused) +
                      QStringLiteral(" not copied") + kLineBreak;
    }
    if (all) {
        if (overLimit)
            result += kLineBreak +
                      QStringLiteral("Some parameters not copied because the limit of %1 was "
                                     "exceeded.")
                          .arg(ReportItem::kParameterCount);
        else
            result += QStringLiteral("All copied.");
        // This counts items, not parameters: an item given three new names counts once.
        if (const qsizetype added = appended.count(true); added > 0)
            result += kLineBreak + kLineBreak +
                      QStringLiteral("Warning: %1 item(s) got parameters they did not have. An "
                                     "item whose report does not declare such a parameter fails "
                                     "with error J when it runs; remove the parameter from that "
                                     "item in Parameters.")
                          .arg(added);
    }
    // The set is marked changed even when nothing matched.
    set.Changed = true;
    return result;
}

} // namespace orv
