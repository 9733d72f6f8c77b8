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

PageGeometry PageGeometry::compute(const PageInput &in)
{
    // Proportions of the font at 100 units; the font scales linearly.
    const QFontMetricsF ref(bodyFont(100));
    // A character of a given width is an average glyph, but at least a digit: widths are
    // often the exact length of a date or a number, which must then fit.
    const double average =
        std::max({1.0, ref.averageCharWidth(), ref.horizontalAdvance(QLatin1Char('0'))}) / 100.0;
    const double spacing = std::max(1.0, ref.lineSpacing()) / 100.0;
    const QFontMetricsF refBold(bodyFont(100, true));

    // Column widths at a 1-unit font.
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
    double lineWidth = 0;
    for (const double w : widths)
        lineWidth += w;
    lineWidth += std::max<qsizetype>(0, widths.size() - 1) * kGapChars * average;
    lineWidth = std::max(lineWidth, 20 * average);
    const double lines = std::max(in.linesPerPage, 1) + kFooterLines;

    const double marginPoints = std::max(0.0, in.page.marginMm) * kPointsPerMm;
    const QMarginsF margins(std::max(marginPoints, in.minimumMargins.left()),
                            std::max(marginPoints, in.minimumMargins.top()),
                            std::max(marginPoints, in.minimumMargins.right()),
                            std::max(marginPoints, in.minimumMargins.bottom()));
    auto fit = [&](QPageLayout::Orientation o) {
        const QPageLayout l(in.pageSize, o, margins, QPageLayout::Point);
        const QRectF r = l.paintRect(QPageLayout::Point);
        Fit f;
        f.width = r.width() * kUnitsPerPoint;
        f.height = r.height() * kUnitsPerPoint;
        const double byHeight = f.height / lines / spacing;
        const double byWidth = f.width / lineWidth;
        f.pixels = std::clamp(int(std::min(byHeight, byWidth)), kSmallestFont, kLargestFont);
        return f;
    };

    QPageLayout::Orientation orientation =
        in.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    Fit chosen = fit(orientation);
    if (!in.page.landscape && chosen.pixels < kTurnBelow) {
        const Fit landscape = fit(QPageLayout::Landscape);
        if (landscape.pixels > chosen.pixels) {
            chosen = landscape;
            orientation = QPageLayout::Landscape;
        }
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
    // The columns may still be wider than the page at the smallest font: they are narrowed
    // in proportion, and their texts cut.
    const double scale = std::min(1.0, g.width / (lineWidth * g.fontPixels));
    double x = 0;
    for (const double w : widths) {
        g.columnX << x;
        g.columnWidth << w * g.fontPixels * scale;
        x += (w + kGapChars * average) * g.fontPixels * scale;
    }
    g.tableWidth = g.columnX.isEmpty() ? g.width : g.columnX.last() + g.columnWidth.last();
    return g;
}

} // namespace orv::paint
