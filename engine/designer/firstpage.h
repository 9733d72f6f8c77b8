#pragma once

#include "painttarget.h"
#include "reportpainter.h"

#include <QSizeF>
#include <memory>

class QPainter;

namespace orv::engine::designer {

// Page one of a report as the runtime painted it for the designer's preview: the recorded
// page and the request that sizes it. Painted at any scale, like the preview window does.
struct FirstPage
{
    paint::PaintRequest request;
    paint::RecordedPage page;
    bool complete = false; // the page ended (a report without rows still has one)

    // The page's size in painting units (1/720 inch).
    QSizeF size() const;
    // Paints the whole page (paper included) with its top left at the painter's origin, in
    // painting units; the caller scales the painter.
    void paint(QPainter &p) const;
};

// The page sink the preview's factory makes: it keeps page one in page and then reports
// not ok, so that the runtime stops reading rows.
std::unique_ptr<paint::PaintTarget> makeFirstPageTarget(const paint::PaintRequest &request,
                                                        std::shared_ptr<FirstPage> page);

} // namespace orv::engine::designer
