#include "framestyle.h"

#include <QPaintDevice>
#include <QPainter>
#include <QStyleOption>
#include <cmath>

namespace orv {

FrameStyle::FrameStyle(QStyle *base) : QProxyStyle(base) {}

FrameStyle::FrameStyle(const QString &baseKey) : QProxyStyle(baseKey) {}

void FrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    const bool frame = element == PE_Frame || element == PE_FrameGroupBox;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (!frame || ratio == std::floor(ratio)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A cosmetic pen is one device pixel wide whatever the scale; half a device pixel in
    // from each edge puts the line on the frame's outermost whole pixels.
    QPen pen(option->palette.window().color().darker(140));
    pen.setCosmetic(true);
    pen.setWidth(0);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const qreal half = 0.5 / ratio;
    painter->drawRect(QRectF(option->rect).adjusted(half, half, -half, -half));
    painter->restore();
}

} // namespace orv
