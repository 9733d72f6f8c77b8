#pragma once

#include <functional>

namespace orv {

class WindowLogic;

// The commands that arrange the items of the set in lstReports: clicks, drag-and-drop,
// Add, Delete, Move Up, Move Down, Duplicate. They work on the model and show the result
// through the window logic.
//
// Two indexes are kept apart: the current item c (ReportSet::CurrentItem), which a mouse
// press sets, and the list's own selected row, which the keyboard moves alone. Delete and
// Duplicate's check read the selected row; the moves and drops use c.
class ListCommands final
{
public:
    explicit ListCommands(WindowLogic &window);

    // The report choice that Add runs for the new item (Select Report).
    std::function<void()> chooseReport;

    // A mouse press on `row` (the row under the pointer). Returns true when a drag of the
    // list begins (left button on a row).
    bool press(int row, bool rightButton);
    // The end of a drag over the list at row boundary `boundary` (see dropBoundary).
    void drop(int boundary);

    void add();
    void deleteItem();
    void moveUp();
    void moveDown();
    void duplicate();

private:
    void moveCurrentTo(int target);

    WindowLogic &m_window;
};

} // namespace orv
