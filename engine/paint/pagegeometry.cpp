#include "pagegeometry.h"

#include <QFontMetricsF>
#include <algorithm>

namespace orv::paint {

namespace {

constexpr double kMarginPoints = 36.0; // half an inch
constexpr int kLargestFont = 100;      // 10 points
constexpr int kTurnBelow = 70;         // 7 points
constexpr int kSmallestFont = 20;      // 2 points: unreadable, but never zero

QFont bodyFont(int pixels)
{
    // DejaVu Sans Mono ships with every desktop install; the hint finds another monospace
    // family where it does not.
    QFont f(QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Metrics must not depend on the device: the same layout goes to PDF, printer and screen.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setPixelSize(std::max(1, pixels));
    return f;
}

struct Fit
{
    int pixels = kSmallestFont;
    double width = 0;
    double height = 0;
};

} // namespace

QFont PageGeometry::font() const
{
    return bodyFont(fontPixels);
}

QFont PageGeometry::boldFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

PageGeometry PageGeometry::compute(const QList<engine::LayoutColumn> &columns, int linesPerPage,
                                   const QPageSize &pageSize, const QMarginsF &minimumMargins)
{
    // Proportions of the font at 100 units; the font scales linearly.
    const QFontMetricsF ref(bodyFont(100));
    const double advance = std::max(1.0, ref.horizontalAdvance(QLatin1Char('0'))) / 100.0;
    const double spacing = std::max(1.0, ref.lineSpacing()) / 100.0;

    int lineChars = 0;
    for (const engine::LayoutColumn &c : columns)
        lineChars += std::max(0, c.width) + (lineChars ? 1 : 0);
    lineChars = std::max(lineChars, 20);
    const int lines = std::max(linesPerPage, 1);

    const QMarginsF margins(std::max(kMarginPoints, minimumMargins.left()),
                            std::max(kMarginPoints, minimumMargins.top()),
                            std::max(kMarginPoints, minimumMargins.right()),
                            std::max(kMarginPoints, minimumMargins.bottom()));
    auto fit = [&](QPageLayout::Orientation o) {
        const QPageLayout l(pageSize, o, margins, QPageLayout::Point);
        const QRectF r = l.paintRect(QPageLayout::Point);
        Fit f;
        f.width = r.width() * kUnitsPerPoint;
        f.height = r.height() * kUnitsPerPoint;
        const double byHeight = f.height / lines / spacing;
        const double byWidth = f.width / (lineChars * advance);
        f.pixels = std::clamp(int(std::min(byHeight, byWidth)), kSmallestFont, kLargestFont);
        return f;
    };

    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    Fit chosen = fit(orientation);
    if (chosen.pixels < kTurnBelow) {
        const Fit landscape = fit(QPageLayout::Landscape);
        if (landscape.pixels > chosen.pixels) {
            chosen = landscape;
            orientation = QPageLayout::Landscape;
        }
    }

    PageGeometry g;
    g.layout = QPageLayout(pageSize, orientation, margins, QPageLayout::Point);
    g.fontPixels = chosen.pixels;
    g.width = chosen.width;
    g.height = chosen.height;
    g.linesPerPage = lines;
    g.lineHeight = g.height / lines;
    const QFontMetricsF fm(g.font());
    g.ascent = fm.ascent();
    g.charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    double x = 0;
    for (const engine::LayoutColumn &c : columns) {
        const double w = std::max(0, c.width) * g.charWidth;
        g.columnX << x;
        g.columnWidth << w;
        x += w + g.charWidth;
    }
    return g;
}

} // namespace orv::paint
