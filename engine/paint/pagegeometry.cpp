#include "pagegeometry.h"

#include <QFontMetricsF>
#include <QLocale>
#include <algorithm>

namespace orv::paint {

namespace {

constexpr int kLargestFont = 100;    // 10 points
constexpr int kTurnBelow = 70;       // 7 points
constexpr int kSmallestFont = 20;    // 2 points: unreadable, but never zero
constexpr double kGapChars = 1.5;    // between columns, in average glyphs
constexpr double kFooterLines = 1.5; // the footer's rule and its line, below the body
// A column sized from its data takes at most this many average glyphs: one long
// description must not push the other columns off the page.
constexpr double kWidestDataColumn = 40;
constexpr double kPointsPerMm = 72.0 / 25.4;

struct Fit
{
    int pixels = kSmallestFont;
    double width = 0;
    double height = 0;
};

// An average glyph of the body font at 100 units, but at least a digit: widths are often
// the exact length of a date or a number, which must then fit.
double averageGlyph(const QFontMetricsF &fm)
{
    return std::max({1.0, fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))});
}

// The columns and the gaps between them.
double lineWidthOf(const QList<double> &widths, double gap)
{
    double line = 0;
    for (const double w : widths)
        line += w;
    return line + std::max<qsizetype>(0, widths.size() - 1) * gap;
}

// Column widths at a 1-unit font, estimated from texts measured at 10 points.
QList<double> estimatedWidths(const PageInput &in, double average)
{
    const QFontMetricsF refBold(PageGeometry::bodyFont(100, true));
    QList<double> widths;
    for (qsizetype i = 0; i < in.columns.size(); ++i) {
        const int given = in.givenWidths.value(i, -1);
        double w = 0;
        if (given != 0 || i >= in.naturalWidths.size())
            // Never narrower than its heading, which is bold and would lose its end.
            w = std::max(std::max(1, given > 0 ? given : in.columns.at(i).width) * average,
                         refBold.horizontalAdvance(in.columns.at(i).heading) / 100.0);
        else
            w = std::min(std::max(in.naturalWidths.value(i) / 100.0, 2 * average),
                         kWidestDataColumn * average);
        widths << w;
    }
    return widths;
}

// Column widths in units at a body font of pixels, from the texts as they are drawn at
// that size: glyph advances do not scale exactly with the font, so an estimate from
// another size may come out a little narrow and cut the widest text.
QList<double> drawnWidths(const PageInput &in, int pixels)
{
    const DrawnTexts texts = in.measure(pixels);
    const QFontMetricsF fm(PageGeometry::bodyFont(pixels));
    const double average = std::max({0.01, fm.averageCharWidth(), texts.digit});
    QList<double> widths;
    for (qsizetype i = 0; i < in.columns.size(); ++i) {
        const int given = in.givenWidths.value(i, -1);
        const double heading = texts.headings.value(i);
        if (given != 0 || i >= texts.widest.size())
            widths << std::max(std::max(1, given > 0 ? given : in.columns.at(i).width) * average,
                               heading);
        else
            widths << std::min(std::max(texts.widest.at(i), 2 * average),
                               std::max(kWidestDataColumn * average, heading));
    }
    return widths;
}

} // namespace

QFont PageGeometry::bodyFont(int pixels, bool bold)
{
    // DejaVu Sans comes with the fonts-dejavu-core package that the program depends on;
    // the hint finds another sans-serif family where it is missing.
    QFont f(QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    f.setStyleHint(QFont::SansSerif);
    // Metrics must not depend on the device: the same layout goes to PDF, printer and screen.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setBold(bold);
    f.setPixelSize(std::max(1, pixels));
    return f;
}

QFont PageGeometry::font() const
{
    return bodyFont(fontPixels);
}

QFont PageGeometry::boldFont() const
{
    return bodyFont(fontPixels, true);
}

QFont PageGeometry::titleFont() const
{
    // A fifth larger than the body; its line is no taller, so this is as large as it gets.
    return bodyFont(fontPixels * 6 / 5, true);
}

QPageSize PageGeometry::paper(const QString &name)
{
    if (name.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::A4);
    if (name.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Letter);
    if (name.compare(QLatin1String("Legal"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Legal);
    const QLocale::Territory t = QLocale().territory();
    return QPageSize(t == QLocale::UnitedStates || t == QLocale::Canada ? QPageSize::Letter
                                                                        : QPageSize::A4);
}

namespace {

Fit fitPage(const PageInput &in, QPageLayout::Orientation o, const QMarginsF &margins,
            double lineWidth, double lines, double spacing)
{
    const QPageLayout l(in.pageSize, o, margins, QPageLayout::Point);
    const QRectF r = l.paintRect(QPageLayout::Point);
    Fit f;
    f.width = r.width() * kUnitsPerPoint;
    f.height = r.height() * kUnitsPerPoint;
    const double byHeight = f.height / lines / spacing;
    const double byWidth = f.width / lineWidth;
    f.pixels = std::clamp(int(std::min(byHeight, byWidth)), kSmallestFont, kLargestFont);
    return f;
}

// The columns measured at the chosen size; the font is made smaller while they are wider
// than the page. Widths in units at the returned size.
int fitDrawnColumns(const PageInput &in, int pixels, double width, double gapPerPixel,
                    QList<double> *widths)
{
    for (;;) {
        *widths = drawnWidths(in, pixels);
        const double line = lineWidthOf(*widths, gapPerPixel * pixels);
        if (line <= width || pixels <= kSmallestFont)
            return pixels;
        pixels = std::max(kSmallestFont, std::min(pixels - 1, int(pixels * width / line)));
    }
}

} // namespace

PageGeometry PageGeometry::compute(const PageInput &in)
{
    // Proportions of the font at 100 units; the font scales about linearly.
    const QFontMetricsF ref(bodyFont(100));
    const double average = averageGlyph(ref) / 100.0;
    const double spacing = std::max(1.0, ref.lineSpacing()) / 100.0;
    const double gap = kGapChars * average;
    const QList<double> estimate = estimatedWidths(in, average); // at a 1-unit font
    const double lineWidth = std::max(lineWidthOf(estimate, gap), 20 * average);
    const double lines = std::max(in.linesPerPage, 1) + kFooterLines;

    const double marginPoints = std::max(0.0, in.page.marginMm) * kPointsPerMm;
    const QMarginsF margins(std::max(marginPoints, in.minimumMargins.left()),
                            std::max(marginPoints, in.minimumMargins.top()),
                            std::max(marginPoints, in.minimumMargins.right()),
                            std::max(marginPoints, in.minimumMargins.bottom()));
    QPageLayout::Orientation orientation =
        in.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    Fit chosen = fitPage(in, orientation, margins, lineWidth, lines, spacing);
    if (!in.page.landscape && chosen.pixels < kTurnBelow) {
        const Fit landscape =
            fitPage(in, QPageLayout::Landscape, margins, lineWidth, lines, spacing);
        if (landscape.pixels > chosen.pixels) {
            chosen = landscape;
            orientation = QPageLayout::Landscape;
        }
    }
    QList<double> widths; // in units at the font's size
    if (in.measure) {
        chosen.pixels = fitDrawnColumns(in, chosen.pixels, chosen.width, gap, &widths);
    } else {
        for (const double w : estimate)
            widths << w * chosen.pixels;
    }

    PageGeometry g;
    g.layout = QPageLayout(in.pageSize, orientation, margins, QPageLayout::Point);
    g.fontPixels = chosen.pixels;
    g.width = chosen.width;
    g.height = chosen.height;
    g.linesPerPage = std::max(in.linesPerPage, 1);
    g.lineHeight = g.height / lines;
    g.banding = in.page.banding;
    const QFontMetricsF fm(g.font());
    g.ascent = fm.ascent();
    // Text sits in the middle of its line, which may be taller than the font.
    g.textOffset = std::max(0.0, (g.lineHeight - fm.height()) / 2) + fm.ascent();
    g.footerBaseline = g.height - fm.descent();
    g.charWidth = average * g.fontPixels;
    g.placeColumns(widths, gap * g.fontPixels);
    return g;
}

void PageGeometry::placeColumns(const QList<double> &widths, double gap)
{
    // The columns may still be wider than the page at the smallest font: they are narrowed
    // in proportion, and their texts cut.
    const double scale = std::min(1.0, width / std::max(1.0, lineWidthOf(widths, gap)));
    double x = 0;
    for (const double w : widths) {
        columnX << x;
        columnWidth << w * scale;
        x += (w + gap) * scale;
    }
    tableWidth = columnX.isEmpty() ? width : columnX.last() + columnWidth.last();
}

} // namespace orv::paint
