#pragma once

#include <QString>

namespace orv {

// The window side of the set's operations. The main window implements it; the model calls
// it at the points where its operations touch the window (the list, the title, the
// indicators, the timer label, the instructions window). Every call has a no-op default
// so that tools without a window (orvanta-run, tests) pass a plain SetView or none.
class SetView
{
public:
    virtual ~SetView() = default;

    // The list of items (lstReports).
    virtual void clearReportList() {}
    // Refill the list from the Descriptions of items 0 .. ItemCount-1 (FillReportList).
    virtual void fillReportList() {}
    // Append an empty row and select it (NewItem).
    virtual void appendReportRow() {}
    virtual void selectReportRow(int /*row*/) {}

    // EnableTimer(false): the scheduled run is switched off and the timer label emptied.
    virtual void disableTimer() {}
    // BlankRecord step 3: the item text boxes emptied and the indicator check boxes cleared.
    virtual void clearItemFields() {}
    // FillBoxes: show item `index` in the window.
    virtual void fillBoxes(int /*index*/) {}

    virtual void setFormCaption() {} // from FilePath and ReadOnly
    virtual void EnableControls() {}
    virtual void updateIndicators() {}
    // The recent-files list changed (UpdateFileListMenu).
    virtual void updateFileListMenu() {}
    // The set's instructions window, modal; returns when the user closes it.
    virtual void showInstructions() {}
};

} // namespace orv
