/*
 * Pure geometry that keeps a window's size and position inside a screen's free area, usable before
 * the window is shown.
 */
#include "windowfit.h"

#include <algorithm>

namespace orv {

QSize fitSize(QSize wanted, QSize available, QSize frame)
{
    // Clamped to at least 1; e.g. wanted 1200x900 on 1024x768 with an 8x32 frame gives 1016x736.
    const QSize room(std::max(1, available.width() - frame.width()),
                     std::max(1, available.height() - frame.height()));
    return wanted.boundedTo(room);
}

QPoint fitPosition(QPoint preferred, QSize frameSize, const QRect &area)
{
    const auto place = [](int at, int size, int first, int length) {
        const int last = first + length - size; // the furthest start that still fits
        // A frame larger than the area gives last < first, so it starts at the area's edge,
        // keeping its top-left corner visible.
        return last < first ? first : std::clamp(at, first, last);
    };
    return {place(preferred.x(), frameSize.width(), area.left(), area.width()),
            place(preferred.y(), frameSize.height(), area.top(), area.height())};
}

} // namespace orv
