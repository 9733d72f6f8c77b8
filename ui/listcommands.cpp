/*
 * Implements the list-editing commands on the ReportSet reached through WindowLogic. Each command
 * first changes the items or CurrentItem, then has the logic refill the list and the report boxes,
 * and finally has the view select the row. Because the refill clears the selection, the row is
 * reselected last. moveCurrentTo is the shared path of Move Up, Move Down and a drop that lands
 * elsewhere.
 */
#include "listcommands.h"

#include "mainview.h"
#include "prompter.h"
#include "reportset.h"
#include "windowlogic.h"
#include "windowrules.h"

namespace orv {

ListCommands::ListCommands(WindowLogic &window) : m_window(window) {}

bool ListCommands::press(int row, bool rightButton)
{
    ReportSet &set = m_window.set();
    MainView &view = m_window.view();
    // A press beyond the items neither changes anything nor starts a drag.
    if (row < 0 || row >= set.ItemCount)
        return false;
    // A right press makes the row current and shows it, and never starts a drag.
    if (rightButton) {
        view.selectRow(row);
        set.CurrentItem = std::int16_t(row);
        m_window.FillBoxes(row);
        return false;
    }
    // The list has already selected the row under the pointer.
    const int selected = view.selectedRow();
    if (selected < 0)
        return false;
    // The current item comes from the list's own selection, not from the row argument.
    set.CurrentItem = std::int16_t(selected);
    return true;
}

void ListCommands::moveCurrentTo(int target)
{
    ReportSet &set = m_window.set();
    // CurrentItem follows the moved item to its new place before the list is refilled and the row
    // reselected.
    set.moveItem(set.CurrentItem, target);
    set.CurrentItem = std::int16_t(target);
    m_window.FillBoxes(target);
    m_window.FillReportList();
    set.Changed = true;
    m_window.view().selectRow(target);
}

void ListCommands::drop(int boundary)
{
    ReportSet &set = m_window.set();
    MainView &view = m_window.view();
    const int c = set.CurrentItem;
    if (c < 0 || c >= set.ItemCount)
        return;
    // dropTarget turns the boundary into an index; a result equal to c means no move.
    const int d = dropTarget(boundary, set.ItemCount, c);
    if (d != c)
        moveCurrentTo(d);
    // A blank row (empty Description) is not displayed by a plain click.
    const int selected = view.selectedRow();
    if (selected >= 0 && !view.rowText(selected).isEmpty())
        m_window.FillBoxes(set.CurrentItem);
}

void ListCommands::add()
{
    // If NewItem fails, no report is chosen.
    if (!m_window.set().NewItem())
        return;
    if (chooseReport)
        chooseReport();
}

void ListCommands::deleteItem()
{
    ReportSet &set = m_window.set();
    MainView &view = m_window.view();
    // Deleting the only item starts a new set instead of leaving zero items.
    if (set.ItemCount == 1) {
        set.NewSet();
        return;
    }
    const int a = view.selectedRow();
    if (a == -1 || a >= set.ItemCount) {
        m_window.prompter().inform(QStringLiteral("Please select a report from this list."));
        return;
    }
    set.removeItem(a);
    m_window.FillReportList();
    // Example: deleting row 4 of 5 leaves 4 items, so row 3 becomes current; deleting row 2 makes
    // row 2, now the next item, current.
    const int c = a == set.ItemCount ? a - 1 : a;
    set.CurrentItem = std::int16_t(c);
    m_window.FillBoxes(c);
    view.selectRow(c);
    m_window.EnableControls();
    set.Changed = true;
}

void ListCommands::moveUp()
{
    const ReportSet &set = m_window.set();
    if (set.CurrentItem <= 0 || set.CurrentItem >= set.ItemCount)
        return;
    moveCurrentTo(set.CurrentItem - 1);
}

void ListCommands::moveDown()
{
    const ReportSet &set = m_window.set();
    if (set.CurrentItem < 0 || set.CurrentItem >= set.ItemCount - 1)
        return;
    moveCurrentTo(set.CurrentItem + 1);
}

void ListCommands::duplicate()
{
    ReportSet &set = m_window.set();
    MainView &view = m_window.view();
    const int selected = view.selectedRow();
    const bool shown = selected >= 0 && !view.rowText(selected).isEmpty();
    if (set.CurrentItem == -1 || !shown) {
        m_window.prompter().inform(QStringLiteral("Please select a report to duplicate."),
                                   PromptIcon::Information);
        return;
    }
    // The source index is saved first, because after NewItem CurrentItem names the new item.
    const int source = set.CurrentItem;
    if (!set.NewItem())
        return;
    set.item(set.CurrentItem) = set.item(source);
    m_window.FillBoxes(set.CurrentItem);
}

} // namespace orv
