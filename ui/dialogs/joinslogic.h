#pragma once

#include "reportitem.h"

#include <QList>
#include <QString>

namespace orv {

class Prompter;
struct SavedReportSettings;

// The Joins dialog's working state without widgets: one line per alias saved in the
// report, each linked to one entry of the work list (the item's join replacements being
// edited) or to none. Only store() brings the work list into the item.
class JoinsLogic final
{
public:
    struct Line
    {
        QString alias;
        QString savedTable;
        int entry = -1; // index into work(); -1 when the alias has no replacement
    };
    enum class EditResult { Changed, Unchanged, Refused };

    // Loads the report's saved aliases (up to the first empty one) and links the item's
    // entries to them; an entry whose alias the report no longer has is dropped with a
    // message.
    JoinsLogic(const SavedReportSettings &saved, const ReportItem &item, Prompter &prompter);

    const QList<Line> &lines() const { return m_lines; }
    const QList<JoinEntry> &work() const { return m_work; }
    // The related table shown on a line: its entry's table, or empty.
    QString tableOf(int line) const;
    // txtSelectedJoin for a clicked alias line.
    QString savedJoinText(int line) const;
    // What the edit dialog starts with for a line.
    QString editStart(int line) const;

    // OK of the edit dialog with `table` for `line`. A ninth replacement is refused with a
    // message and changes nothing.
    EditResult confirmEdit(int line, const QString &table);
    // Set by any confirmed edit: the Joins dialog can then only be confirmed.
    bool cancelAllowed() const { return m_cancelAllowed; }

    // OK of the Joins dialog: the work list into the item's slots, the rest emptied.
    void store(ReportItem &item) const;

private:
    Prompter &m_prompter;
    QList<Line> m_lines;
    QList<JoinEntry> m_work;
    bool m_cancelAllowed = true;
};

} // namespace orv
