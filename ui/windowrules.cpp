/*
 * Computes the main window's rules as plain values, with no widgets involved. It covers which
 * control groups are enabled, which indicator boxes are ticked for an item, and which list row or
 * boundary lies under the pointer. It also gives the splash paw's position per tick.
 * dropBoundary's result feeds dropTarget.
 */
#include "windowrules.h"

#include "reportitem.h"

#include <cmath>

namespace orv {

ControlEnabling enablingFor(bool rowSelected, bool runInProgress)
{
    ControlEnabling e;
    e.indicators = rowSelected && !runInProgress;
    e.reportsGroup = rowSelected;
    e.selectReport = !runInProgress;
    e.options = !runInProgress;
    e.designReport = rowSelected && !runInProgress;
    return e;
}

IndicatorTicks indicatorsFor(const ReportItem *item)
{
    IndicatorTicks ticks{};
    if (!item)
        return ticks;
    const ReportItem &it = *item;
    auto filled = [](const QString &s) { return !s.trimmed().isEmpty(); };
    // Any one of the three connection fields being non-blank ticks the box.
    ticks[int(Indicator::DataSource)] =
        filled(it.DataSource) || filled(it.UserName) || filled(it.Password);
    ticks[int(Indicator::Queries)] = it.RI_QUERY != u'S';
    ticks[int(Indicator::Output)] = filled(it.Printer) || it.RI_PRINTER != u'P';
    ticks[int(Indicator::PageSettings)] =
        it.RI_COPIES != 0 || it.RI_BEGPAGE != 0 || it.RI_ENDPAGE != 0;
    ticks[int(Indicator::Parameters)] = filled(it.Parameter[0].name);
    ticks[int(Indicator::MasterInfo)] = filled(it.RI_MASTER);
    // The alias is tested untrimmed: a blank alias still counts as a join.
    ticks[int(Indicator::Joins)] = !it.Join[0].alias.isEmpty();
    return ticks;
}

int rowUnderPointer(int y, int rowHeight, int topRow)
{
    if (rowHeight <= 0)
        return topRow;
    // The floor keeps points above the list negative: y -5, rowHeight 20, topRow 3 gives 3 +
    // floor(-0.25) = 2.
    return topRow + int(std::floor(double(y) / rowHeight));
}

int dropBoundary(int y, int rowHeight, int topRow)
{
    if (rowHeight <= 0)
        return topRow;
    // Adding 0.5 before the floor rounds to the nearest boundary: y 25, rowHeight 20, topRow 0
    // gives floor(1.75) = 1.
    return int(std::floor(topRow + double(y) / rowHeight + 0.5));
}

int dropTarget(int boundary, int count, int current)
{
    if (boundary <= 0)
        return 0;
    if (boundary > count - 1)
        return count - 1;
    if (boundary <= current)
        return boundary;
    // Example: current 1, count 5, boundary 3 lands at row 2.
    return boundary - 1;
}

PawStep pawPosition(int step)
{
    // The frame is 4455 by 3135; the paw is designed at left 60, top 2760 and climbs 300
    // per tick while moving right 600 every second tick.
    constexpr int kFrameWidth = 4455;
    constexpr int kLeft = 60;
    constexpr int kTop = 2760;
    const int top = kTop - 300 * step;
    // Odd ticks add the extra 300, so step 1 and step 2 both give left 660.
    const int left = kLeft + 300 * step + (step % 2 ? 300 : 0);
    // Top goes negative at step 10 (2760 - 3000 = -240), so that tick reports `more` false.
    return PawStep{left, top, !(top < 0 || left > kFrameWidth)};
}

} // namespace orv
