#pragma once

#include "library/reportdefinition.h"

#include <QList>
#include <QUndoCommand>

namespace orv::engine::designer {

class DesignerLogic;

// What the designer's library is at one moment: its reports, the identity of each (which
// keeps a report's saved name with it through moves, removals and their undo) and the
// report selected.
struct LibraryState
{
    QList<ReportDefinition> reports;
    QList<int> ids;
    int current = -1;
};

// Which control an edit came from, for joining typing into one undo step: consecutive edits
// of the same setting, index, report and typed control (0: not typed) are merged.
struct EditKey
{
    int setting = -1; // -1: not an edit of a setting (add, rename, remove, move)
    int index = -1;
    int report = -1;
    int typedInto = 0;
    bool operator==(const EditKey &) const = default;
};

// One change of the library as an undo step: redo() and undo() swap the whole report list
// in through the host and select the report of that moment. The change itself is made by
// the logic's checked calls before the step is pushed, so the first redo() does nothing.
class LibraryChange final : public QUndoCommand
{
public:
    LibraryChange(DesignerLogic &logic, const QString &text, LibraryState before,
                  LibraryState after, const EditKey &key);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    DesignerLogic &m_logic;
    LibraryState m_before;
    LibraryState m_after;
    EditKey m_key;
    bool m_done = true;
};

} // namespace orv::engine::designer
