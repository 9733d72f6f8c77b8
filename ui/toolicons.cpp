/*
 * Supplies the toolbar and program icons. Each ToolIcon maps to a theme icon name, and toolIcon
 * asks the desktop theme for that name. When the theme has no such icon, a 32x32 picture painted
 * here with QPainter is used instead. Paw has no theme name, so it is always painted. The drawing
 * helpers share one 0–32 coordinate grid, and the page outline is reused under the New, Add and
 * Delete pictures.
 */
#include "toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orv {

namespace {

// Side of every pixmap in pixels; all the coordinates below assume this grid.
constexpr int kSize = 32;

void drawPage(QPainter &p)
{
    QPainterPath page;
    // The outline skips the top-right corner, from (20,3) to (26,9); the two lines after drawPath
    // draw the fold of that dog-ear.
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    // An opaque white page, so the cross for Add and the X for Delete sit on a plain background.
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

void drawArrow(QPainter &p, bool up)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 190));
    QPolygonF head;
    // The head spans x 4 to 28 and meets the shaft at y 16. The shaft overlaps the head by one
    // pixel (y 15–29 when up, 3–17 when down), so no seam shows under antialiasing.
    if (up)
        head << QPointF(16, 3) << QPointF(28, 16) << QPointF(4, 16);
    else
        head << QPointF(16, 29) << QPointF(28, 16) << QPointF(4, 16);
    p.drawPolygon(head);
    p.drawRect(up ? QRectF(11, 15, 10, 14) : QRectF(11, 3, 10, 14));
}

void drawPaw(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // A large pad low in the middle, with four toes in an arc above it; the outer toes sit lower
    // (y 9) than the inner ones (y 4).
    p.drawEllipse(QRectF(9, 15, 14, 12));
    p.drawEllipse(QRectF(4, 9, 6, 7));
    p.drawEllipse(QRectF(10, 4, 6, 7));
    p.drawEllipse(QRectF(17, 4, 6, 7));
    p.drawEllipse(QRectF(23, 9, 6, 7));
}

QPixmap draw(ToolIcon which)
{
    QPixmap pm(kSize, kSize);
    // A new pixmap's pixels are unset, so it is filled transparent; only the painted shapes then
    // show over the button.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case ToolIcon::New:
        drawPage(p);
        break;
    case ToolIcon::Open:
        p.setPen(QPen(QColor(120, 90, 20), 1.5));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(3, 9, 26, 18));
        p.drawRect(QRectF(3, 6, 10, 4));
        p.setBrush(QColor(250, 220, 120));
        // The front flap of the open folder, slanted and drawn after the body so that it covers
        // the body's lower part.
        p.drawPolygon(QPolygonF() << QPointF(7, 14) << QPointF(30, 14) << QPointF(26, 27)
                                  << QPointF(3, 27));
        break;
    case ToolIcon::Save:
        p.setPen(QPen(QColor(30, 30, 60), 1.5));
        p.setBrush(QColor(70, 90, 160));
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    case ToolIcon::Add:
        drawPage(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 150, 50));
        // A 5x15 upright bar and a 15x5 crossbar overlap at x 14–19, y 17–22, forming a plus on
        // the lower page.
        p.drawRect(QRectF(14, 12, 5, 15));
        p.drawRect(QRectF(9, 17, 15, 5));
        break;
    case ToolIcon::Delete:
        drawPage(p);
        p.setPen(QPen(QColor(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 12), QPointF(23, 25));
        p.drawLine(QPointF(23, 12), QPointF(10, 25));
        break;
    case ToolIcon::MoveUp:
        drawArrow(p, true);
        break;
    case ToolIcon::MoveDown:
        drawArrow(p, false);
        break;
    case ToolIcon::Timer:
        p.setPen(QPen(QColor(50, 50, 50), 2));
        p.setBrush(QColor(255, 250, 230));
        // The clock face; both hands start at (16,17), and the short line at y 3 is the
        // stopwatch's button above the face.
        p.drawEllipse(QRectF(4, 5, 24, 24));
        p.drawLine(QPointF(16, 17), QPointF(16, 9));
        p.drawLine(QPointF(16, 17), QPointF(22, 20));
        p.drawLine(QPointF(12, 3), QPointF(20, 3));
        break;
    case ToolIcon::Program:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 80, 140));
        // A dark rounded square filling nearly the whole pixmap; the paw is painted over it in a
        // light colour.
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        drawPaw(p, QColor(250, 240, 210));
        break;
    case ToolIcon::Paw:
        drawPaw(p, QColor(120, 70, 30));
        break;
    }
    return pm;
}

QString themeName(ToolIcon which)
{
    switch (which) {
    case ToolIcon::New:
        return QStringLiteral("document-new");
    case ToolIcon::Open:
        return QStringLiteral("document-open");
    case ToolIcon::Save:
        return QStringLiteral("document-save");
    case ToolIcon::Add:
        return QStringLiteral("list-add");
    case ToolIcon::Delete:
        return QStringLiteral("list-remove");
    case ToolIcon::MoveUp:
        return QStringLiteral("go-up");
    case ToolIcon::MoveDown:
        return QStringLiteral("go-down");
    case ToolIcon::Timer:
        return QStringLiteral("chronometer");
    case ToolIcon::Program:
        // The icon the package installs into the hicolor theme.
        return QStringLiteral("org.orvanta.Orvanta");
    case ToolIcon::Paw:
        // Falls through to the empty name, which toolIcon takes as "paint it, ask no theme".
        break;
    }
    return {};
}

} // namespace

QIcon drawnIcon(ToolIcon which)
{
    return QIcon(draw(which));
}

QIcon toolIcon(ToolIcon which)
{
    const QString name = themeName(which);
    if (name.isEmpty())
        return drawnIcon(which);
    // The theme lookup hands back the painted fallback when the theme lacks the name; that picture
    // is painted on every call, even when the theme has the icon.
    return QIcon::fromTheme(name, drawnIcon(which));
}

} // namespace orv
