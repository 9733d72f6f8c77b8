#pragma once

#include "library/reportdefinition.h"
#include "textlayout.h"

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <functional>

namespace orv::paint {

// Painting unit: a tenth of a point (1/720 inch). Fonts are sized in pixels of this unit
// (QFont's pixel size is whole), so the same numbers paint at any resolution once the
// painter is scaled by the device's dots per inch / 720.
inline constexpr double kUnitsPerInch = 720.0;
inline constexpr double kUnitsPerPoint = 10.0;

// What texts take when drawn at one body font size, in painting units: per column its
// heading (bold) and the widest text of the page that sizes the columns (its heading
// included; a number with the room its decimal alignment takes), and a digit's advance.
struct DrawnTexts
{
    QList<double> headings;
    QList<double> widest;
    double digit = 0;
};

// What the page is computed from.
struct PageInput
{
    QList<engine::LayoutColumn> columns;
    // Per column: the width the report gives, in characters of an average glyph; 0 sizes
    // the column from naturalWidths. Columns beyond the list take LayoutColumn::width.
    QList<int> givenWidths;
    // Per column: the widest text of the first page (its heading included), in units of a
    // 10-point body font. Missing: the column's width in characters.
    QList<double> naturalWidths;
    // When given, the texts measured at the size the body font takes; the columns are then
    // sized from what is drawn, and the font made smaller while they do not fit.
    std::function<DrawnTexts(int pixels)> measure;
    int linesPerPage = 60;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QMarginsF minimumMargins; // points: a printer's least margins
    engine::PageDefinition page;
};

// Where the parts of a report page go. The body is set in a proportional font whose size
// is the largest (at most 10 points) that fits both the lines of a page and the width of
// the columns; when that would be smaller than 7 points on a portrait page and a landscape
// page gives more, the page turns. Below the lines of the page sits a footer line.
struct PageGeometry
{
    QPageLayout layout;   // size, orientation and margins
    int fontPixels = 100; // body font, in units (100 = 10 points)
    double lineHeight = 0;
    double ascent = 0;     // of the body font
    double textOffset = 0; // from the top of a line to the baseline of its text
    double charWidth = 0;  // an average glyph of the body font
    double width = 0;      // printable width, units
    double height = 0;
    double footerBaseline = 0;
    double tableWidth = 0; // the columns and the gaps between them
    QList<double> columnX;
    QList<double> columnWidth;
    int linesPerPage = 60;
    bool banding = false;

    QFont font() const;
    QFont boldFont() const;
    QFont titleFont() const;

    static PageGeometry compute(const PageInput &input);
    // "A4", "Letter" or "Legal"; anything else: Letter where the locale is the United States
    // or Canada, else A4.
    static QPageSize paper(const QString &name);
    // The body font at a size of pixels units (for measuring texts before the size is known).
    static QFont bodyFont(int pixels, bool bold = false);

private:
    // Sets columnX, columnWidth and tableWidth from widths in units, gap units apart.
    void placeColumns(const QList<double> &widths, double gap);
};

} // namespace orv::paint
