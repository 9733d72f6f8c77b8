#pragma once

#include "textlayout.h"

#include <QFont>
#include <QList>
#include <QPageLayout>

namespace orv::paint {

// Painting unit: a tenth of a point (1/720 inch). Fonts are sized in pixels of this unit
// (QFont's pixel size is whole), so the same numbers paint at any resolution once the
// painter is scaled by the device's dots per inch / 720.
inline constexpr double kUnitsPerInch = 720.0;
inline constexpr double kUnitsPerPoint = 10.0;

// Where the parts of a report page go. The body is set in a fixed-pitch font so that the
// columns line up as in the text pages; its size is the largest (at most 10 points) that
// fits both the lines of a page and the width of a line. When that would be smaller than
// 7 points on a portrait page and a landscape page gives more, the page turns.
struct PageGeometry
{
    QPageLayout layout;   // size, orientation and margins
    int fontPixels = 100; // body font, in units (100 = 10 points)
    double lineHeight = 0;
    double ascent = 0;
    double charWidth = 0;
    double width = 0; // printable width, units
    double height = 0;
    QList<double> columnX;
    QList<double> columnWidth;
    int linesPerPage = 60;

    QFont font() const;
    QFont boldFont() const;

    // pageSize: the paper; margins in points, at least those given (a printer's minimum).
    static PageGeometry compute(const QList<engine::LayoutColumn> &columns, int linesPerPage,
                                const QPageSize &pageSize, const QMarginsF &minimumMargins = {});
};

} // namespace orv::paint
