/*
 * Holds the Joins dialog's edit state without widgets. The constructor turns the report's saved
 * aliases into lines and links each of the item's join entries to the line with the same trimmed
 * alias, appending it to the work list. tableOf, savedJoinText and editStart read one line.
 * confirmEdit adds, changes or removes that line's work entry and keeps every line's index into
 * the work list valid. store writes the work list back into the item's fixed join slots.
 */
#include "joinslogic.h"

#include "prompter.h"
#include "reportselection.h"
#include "runtimeaccess.h"

using namespace Qt::StringLiterals;

namespace orv {

JoinsLogic::JoinsLogic(const SavedReportSettings &saved, const ReportItem &item, Prompter &prompter)
    : m_prompter(prompter)
{
    // Saved aliases end at the first empty one; any slot after it is not read, even when it is
    // filled.
    for (int i = 0; i < SavedReportSettings::kJoinCount; ++i) {
        if (saved.JoinAlias[i].isEmpty())
            break;
        m_lines.append(Line{saved.JoinAlias[i], saved.JoinTable[i], -1});
    }
    for (const JoinEntry &entry : item.Join) {
        if (entry.alias.isEmpty())
            break;
        const QString alias = TrimBlanks(entry.alias);
        int found = -1;
        // The search stops at the first matching line, so when the report saves an alias twice
        // only its first line gets the entry.
        for (int l = 0; l < m_lines.size() && found < 0; ++l) {
            if (TrimBlanks(m_lines.at(l).alias) == alias)
                found = l;
        }
        if (found < 0) {
            // The alias follows the colon, so that the user knows which setting goes.
            m_prompter.inform(u"Join alias no longer found in report: "_s + alias +
                                  u"\r\n\r\nRemoving this Join setting."_s,
                              PromptIcon::Exclamation);
            // A dropped entry never enters the work list, so store() leaves it out of the item.
            continue;
        }
        // A second entry for the same alias: the line shows the last; both go on.
        m_work.append(entry);
        m_lines[found].entry = int(m_work.size()) - 1;
    }
}

QString JoinsLogic::tableOf(int line) const
{
    // A line out of range, or one with no replacement, shows an empty table.
    if (line < 0 || line >= m_lines.size() || m_lines.at(line).entry < 0)
        return {};
    return m_work.at(m_lines.at(line).entry).table;
}

QString JoinsLogic::savedJoinText(int line) const
{
    if (line < 0 || line >= m_lines.size())
        return {};
    return u"Saved Join: "_s + m_lines.at(line).savedTable;
}

QString JoinsLogic::editStart(int line) const
{
    return TrimBlanks(tableOf(line));
}

JoinsLogic::EditResult JoinsLogic::confirmEdit(int line, const QString &table)
{
    if (line < 0 || line >= m_lines.size())
        return EditResult::Unchanged;
    Line &l = m_lines[line];
    if (!table.isEmpty()) {
        if (l.entry >= 0) {
            m_work[l.entry].table = table;
        } else {
            // With kJoinCount entries already in the work list, the item has no free slot for a
            // new replacement.
            if (m_work.size() >= ReportItem::kJoinCount) {
                m_prompter.inform(
                    u"A report item can replace the tables of at most %1 joins. Clear the "
                    "table of another join first."_s.arg(ReportItem::kJoinCount),
                    PromptIcon::Exclamation);
                m_cancelAllowed = false;
                return EditResult::Refused;
            }
            m_work.append(JoinEntry{l.alias, table});
            l.entry = int(m_work.size()) - 1;
        }
    } else if (l.entry >= 0) {
        const int removed = l.entry;
        // Removing an entry shifts the later entries down by one, so every line index above the
        // removed one is lowered to keep pointing at the same entry.
        m_work.removeAt(removed);
        for (Line &other : m_lines) {
            if (other.entry == removed)
                other.entry = -1;
            else if (other.entry > removed)
                --other.entry;
        }
    } else {
        // Clearing a line that had no replacement changes nothing, yet Cancel is still blocked
        // afterwards.
        m_cancelAllowed = false;
        return EditResult::Unchanged;
    }
    m_cancelAllowed = false;
    return EditResult::Changed;
}

void JoinsLogic::store(ReportItem &item) const
{
    // Work entries fill the slots from 0 in order, and the remaining slots are reset so that
    // cleared replacements leave the item.
    for (int i = 0; i < ReportItem::kJoinCount; ++i)
        item.Join[i] = i < m_work.size() ? m_work.at(i) : JoinEntry{};
}

} // namespace orv
