#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orv {

// Room the window manager takes around a window (borders and the title bar) before the
// window has been shown and its frame can be measured.
inline constexpr QSize kFrameAllowance{8, 32};

// The size a window that wants `wanted` gets on a screen whose free area is `available`,
// `frame` left for the window manager: never larger than wanted, never past the area.
QSize fitSize(QSize wanted, QSize available, QSize frame = kFrameAllowance);

// Where a window whose frame is `frameSize` goes so that it lies inside `area`: `preferred`
// moved just as far as needed; a frame larger than the area keeps its top left corner (the
// title and the menu) on the screen.
QPoint fitPosition(QPoint preferred, QSize frameSize, const QRect &area);

} // namespace orv
