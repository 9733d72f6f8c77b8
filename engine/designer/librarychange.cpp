/*
 * An undo step that restores the whole library state in DesignerLogic from a before or an after
 * snapshot, and folds consecutive typing steps with equal keys into one.
 */
#include "librarychange.h"

#include "designerlogic.h"

namespace orv::engine::designer {

namespace {

constexpr int kTypingId = 1;

} // namespace

LibraryChange::LibraryChange(DesignerLogic &logic, const QString &text, LibraryState before,
                             LibraryState after, const EditKey &key)
    : QUndoCommand(text), m_logic(logic), m_before(std::move(before)), m_after(std::move(after)),
      m_key(key)
{
}

void LibraryChange::undo()
{
    m_logic.restore(m_before);
}

void LibraryChange::redo()
{
    // While m_done is set the state already matches m_after, so this redo only clears the flag;
    // later redos restore the snapshot.
    if (m_done) {
        m_done = false;
        return;
    }
    m_logic.restore(m_after);
}

int LibraryChange::id() const
{
    // Only typing steps share an id, so only they are offered for merging; -1 turns merging off.
    return m_key.typedInto != 0 ? kTypingId : -1;
}

bool LibraryChange::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const LibraryChange *>(other);
    if (!next || next->m_key != m_key)
        return false;
    // The merged step keeps its own before and takes the newer after, so one undo reverts the
    // whole run of typing.
    m_after = next->m_after;
    return true;
}

} // namespace orv::engine::designer
