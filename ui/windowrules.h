#pragma once

#include <array>

class QPoint;

namespace orv {

struct ReportItem;

// The computed rules of the main window, kept apart from the widgets so that they can be
// checked on their own.

// Which groups of controls EnableControls switches on. `rowSelected` is the list's own
// selected row (not the current item); `runInProgress` is true during a set run or a
// single-report run, never during a preview.
struct ControlEnabling
{
    bool indicators = false;   // the seven check boxes, cmdTimer, the "&Copy" menu
    bool reportsGroup = false; // EnableReportsMenu: Delete .. Run Set, sscTools(4..8), cmdRun
    bool selectReport = false; // cmdSelectReport
    // The "&Options" menu. Off during a run: its dialog is modal, and a modal dialog opened
    // while the run lets events through would hold the run until it closes.
    bool options = false;
    // "Design Report...": a current item and no run. The designer may rename the report
    // that a running item is about to select, and the set may change when it closes.
    bool designReport = false;
    bool operator==(const ControlEnabling &) const = default;
};
ControlEnabling enablingFor(bool rowSelected, bool runInProgress);

// The seven indicator check boxes, in the order of the "Other Settings" frame.
enum class Indicator { DataSource, Queries, Output, PageSettings, Parameters, MasterInfo, Joins };
inline constexpr int kIndicatorCount = 7;
using IndicatorTicks = std::array<bool, kIndicatorCount>;

// UpdateIndicators: all clear without a current item.
IndicatorTicks indicatorsFor(const ReportItem *item);

// List geometry is in pixels: `y` from the top of the list's client area, `rowHeight` the
// height of one row, `topRow` the first visible row.
int rowUnderPointer(int y, int rowHeight, int topRow);
// The row boundary nearest to the pointer (0 is the top edge of the first row).
int dropBoundary(int y, int rowHeight, int topRow);
// Where the dragged item `current` lands when dropped at `boundary` in a list of `count`
// rows: the item leaves its place, so boundaries below it count one less.
int dropTarget(int boundary, int count, int current);

// The splash's paw at tick `step` (counted from 0), in 1/1440 inch inside the splash frame.
// `more` is false once the paw has left the frame: the animation stops there.
struct PawStep
{
    int left = 0;
    int top = 0;
    bool more = false;
};
PawStep pawPosition(int step);

} // namespace orv
