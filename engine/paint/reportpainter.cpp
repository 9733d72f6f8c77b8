/*
 * Paints one recorded report page onto any QPainter already scaled to painting units, and measures
 * the same texts for sizing columns. beginPage must come first on each page: it works out
 * per-column data from the whole page (which character groups thousands, and how wide the part of
 * a right-aligned number that hangs past its decimal point may get) and resets the line counter.
 * Each line method then draws at the current line and moves it on, and paintRecordedPage calls
 * them in the page's order. measure and drawnTexts run the same preparation without drawing, while
 * naturalWidths takes plain font advances.
 */
#include "reportpainter.h"

#include <QPainter>
#include <limits>

namespace orv::paint {

using engine::Align;
using engine::Cell;

namespace {

const QColor kBand(0xEE, 0xF2, 0xF6);  // light enough to print on any printer
const QColor kQuiet(0x55, 0x55, 0x55); // header lines and the footer
const QColor kRule(0x33, 0x33, 0x33);

// Either character may be the decimal point or the thousands separator; which one it is gets
// decided per text and per column.
bool isSeparator(QChar c)
{
    return c == u'.' || c == u',';
}

} // namespace

ReportPainter::ReportPainter(const PageGeometry &geometry, QList<engine::LayoutColumn> columns)
    : m_g(geometry), m_columns(std::move(columns)), m_body(geometry.font()),
      m_bold(geometry.boldFont()), m_title(geometry.titleFont()), m_header(geometry.font())
{
    // One entry per column, so at(i) holds before any page is prepared; m_headingAlign is not
    // filled again per page, so a page without a row keeps what an earlier page set.
    m_headingAlign.fill(Align::Left, m_columns.size());
    m_grouping.fill(QChar(), m_columns.size());
    m_hang.fill(0, m_columns.size());
}

qsizetype ReportPainter::hangStart(const QString &text, QChar grouping)
{
    // Trailing non-digits such as "%" or ")" are stepped over; they hang with the decimals.
    qsizetype end = text.size();
    while (end > 0 && !text.at(end - 1).isDigit())
        --end;
    if (end == 0)
        return text.size(); // no digits: not a number to line up
    qsizetype digits = end;
    while (digits > 0 && text.at(digits - 1).isDigit())
        --digits;
    // The character before the last run of digits counts as the point unless it is the column's
    // grouping or also stands further left: for "1,234.56" the '.' at 5 is nowhere else, so the
    // hang starts at 5; for "1,234,567" the ',' also stands at 1, so 9, the size, is returned and
    // nothing hangs.
    if (digits > 0 && isSeparator(text.at(digits - 1)) && text.at(digits - 1) != grouping) {
        const QChar sep = text.at(digits - 1);
        // A separator that also stands further left groups thousands ("1,234,567").
        if (text.lastIndexOf(sep, digits - 2) < 0)
            return digits - 1;
    }
    // Without a point only the trailing non-digits hang: "(15)" gives 3, so ")" hangs and "15"
    // lines up with the digits above it.
    return end;
}

qsizetype ReportPainter::hangAtPoint(const QString &text, QChar point)
{
    qsizetype end = text.size();
    while (end > 0 && !text.at(end - 1).isDigit())
        --end;
    const qsizetype at = end > 0 ? text.lastIndexOf(point, end - 1) : -1;
    // "2,804" under '.' gives 5, its size, and nothing hangs; "12%" under '.' gives 2, so "%"
    // hangs; "3,50 €" under ',' gives 1.
    if (at < 0 || at + 1 >= end || !text.at(at + 1).isDigit())
        return end > 0 ? end : text.size();
    return at;
}

qsizetype ReportPainter::hangAt(qsizetype column, const QString &text) const
{
    const QChar point = m_columns.at(column).decimalPoint;
    // A column's given decimal point is used as it is; otherwise the point is guessed per text,
    // using the grouping learned from this page.
    return point.isNull() ? hangStart(text, m_grouping.at(column)) : hangAtPoint(text, point);
}

void ReportPainter::prepareColumns(const RecordedPage &page)
{
    const qsizetype n = m_columns.size();
    // Reset for each page, so one column can line up differently on another page.
    m_grouping.fill(QChar(), n);
    m_hang.fill(0, n);
    // Which character groups thousands, as the texts of this page show it: the earlier of
    // '.' and ',' in a text that has both, or one that appears twice.
    auto learn = [&](const QList<Cell> &cells) {
        for (qsizetype i = 0; i < std::min(n, cells.size()); ++i) {
            const Cell &c = cells.at(i);
            if (!c.numeric || !m_grouping.at(i).isNull())
                continue;
            const qsizetype dot = c.text.indexOf(u'.'), comma = c.text.indexOf(u',');
            // "1.234,56" has '.' at 1 before ',' at 5, so '.' groups; "1,234,567" repeats ',', so
            // ',' groups; "0.5" and "1,5" teach nothing. The first character learned stays for the
            // page.
            if (dot >= 0 && comma >= 0)
                m_grouping[i] = dot < comma ? u'.' : u',';
            else if (dot >= 0 && c.text.indexOf(u'.', dot + 1) > 0)
                m_grouping[i] = u'.';
            else if (comma >= 0 && c.text.indexOf(u',', comma + 1) > 0)
                m_grouping[i] = u',';
        }
    };
    auto measure = [&](const QList<Cell> &cells, ShapedTextCache &font) {
        for (qsizetype i = 0; i < std::min(n, cells.size()); ++i) {
            const Cell &c = cells.at(i);
            // Only right-aligned numbers hang; empty texts and left or centred numbers are passed
            // over.
            if (!c.numeric || c.align != Align::Right || c.text.isEmpty())
                continue;
            const qsizetype at = hangAt(i, c.text);
            // A hang start equal to the size means nothing hangs; otherwise the tail's advance in
            // this line's font can widen the column's hang.
            if (at < c.text.size())
                m_hang[i] = std::max(m_hang.at(i), font.tailAdvance(font.shaped(c.text), at));
        }
    };
    bool first = true;
    for (const PageLine &l : page.lines) {
        if (l.kind == PageLine::GroupHeader)
            continue;
        learn(l.cells);
        // Only the first row decides: right over a right-aligned value, left over anything else, a
        // centred one included.
        if (first && l.kind == PageLine::Row) {
            first = false;
            // Without a known alignment a heading follows the values under it.
            for (qsizetype i = 0; i < std::min(n, l.cells.size()); ++i)
                m_headingAlign[i] =
                    l.cells.at(i).align == Align::Right ? Align::Right : Align::Left;
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        // A column's own heading alignment, when it is not Auto, overrides the one taken from the
        // row.
        if (m_columns.at(i).headingAlign != Align::Auto)
            m_headingAlign[i] = m_columns.at(i).headingAlign;
    }
    learn(page.totals);
    // Measuring waits until every line has been learned, because the grouping moves the point: a
    // later "1,234,567" makes ',' the grouping, so an earlier "1,234" no longer hangs ",234".
    for (const PageLine &l : page.lines) {
        if (l.kind != PageLine::GroupHeader)
            measure(l.cells, l.kind == PageLine::Row ? m_body : m_bold);
    }
    measure(page.totals, m_bold);
    // A hanging part never takes more than half its column.
    for (qsizetype i = 0; i < n; ++i)
        m_hang[i] = std::min(m_hang.at(i), m_g.columnWidth.at(i) / 2);
}

void ReportPainter::rule(QPainter &p, double y, double x0, double x1, double widthFactor)
{
    QPen pen(kRule);
    // A font of 20 pixels gives a pen 1 unit wide, and 0.5 for the header and footer rules.
    pen.setWidthF(m_g.fontPixels / 20.0 * widthFactor);
    p.setPen(pen);
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

void ReportPainter::beginPage(QPainter &p, const RecordedPage &page, int pageCount)
{
    // Every later call of the page reads the column data and counters set here.
    prepareColumns(page);
    m_line = 0;
    m_rowOnPage = 0;
    p.setPen(Qt::black);
    ShapedTextCache::draw(p, 0, baseline(), m_title.fitted(page.title, m_g.width, false));
    for (qsizetype i = 0; i < page.headerLines.size(); ++i) {
        ++m_line;
        // The run date, last of the header lines, in grey; a subtitle above it in black.
        p.setPen(i + 1 == page.headerLines.size() ? kQuiet : QColor(Qt::black));
        ShapedTextCache::draw(p, 0, baseline(),
                              m_header.fitted(page.headerLines.at(i), m_g.width, false));
    }
    ++m_line; // the blank line, with a rule that closes the page header
    rule(p, top() + m_g.lineHeight / 2, 0, m_g.width, 0.5);
    ++m_line;

    // The footer, under the body's last line.
    const double footerRule = m_g.height - m_g.lineHeight * 1.25;
    rule(p, footerRule, 0, m_g.width, 0.5);
    p.setPen(kQuiet);
    const QString number = pageCount > 0
                               ? QStringLiteral("Page %1 of %2").arg(page.number).arg(pageCount)
                               : QStringLiteral("Page %1").arg(page.number);
    const ShapedText &footer = m_header.shaped(number);
    ShapedTextCache::draw(p, m_g.width - footer.width, m_g.footerBaseline, footer);
    p.setPen(Qt::black);
}

void ReportPainter::headings(QPainter &p)
{
    p.setPen(Qt::black);
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const double w = m_g.columnWidth.at(i);
        const ShapedText &s = m_bold.fitted(m_columns.at(i).heading, w, false);
        double x = m_g.columnX.at(i);
        if (m_headingAlign.at(i) == Align::Right)
            x += w - s.width;
        else if (m_headingAlign.at(i) == Align::Center)
            x += (w - s.width) / 2;
        ShapedTextCache::draw(p, x, baseline(), s);
    }
    ++m_line;
    // The rule lies a third of the way into the line after the headings, so the body starts two
    // lines further down.
    rule(p, top() + m_g.lineHeight / 3, 0, m_g.tableWidth);
    p.setPen(Qt::black);
    ++m_line;
}

void ReportPainter::cells(QPainter &p, const QList<Cell> &cells, bool bold, qsizetype from)
{
    ShapedTextCache &font = bold ? m_bold : m_body;
    const qsizetype n = std::min(cells.size(), m_columns.size());
    const double y = baseline();
    // from skips leading cells; each call shown passes 0.
    for (qsizetype i = from; i < n; ++i) {
        const Cell &c = cells.at(i);
        if (c.text.isEmpty())
            continue;
        double w = m_g.columnWidth.at(i);
        double x = m_g.columnX.at(i);
        // "Grand total" in column 0 with columns 1 and 2 empty gets room up to the right edge of
        // column 2; the first non-empty cell ends the run.
        if (bold && !c.numeric && c.align == Align::Left) {
            // A label ("Grand total") runs on over the empty cells after it, as on text pages.
            for (qsizetype j = i + 1; j < n && cells.at(j).text.isEmpty(); ++j)
                w = m_g.columnX.at(j) + m_g.columnWidth.at(j) - x;
        }
        if (c.numeric && c.align == Align::Right) {
            // On the decimal point: the part right of it hangs into room kept for the
            // widest such part of the column on this page.
            const double hang = m_hang.at(i);
            const qsizetype at = hangAt(i, c.text);
            const ShapedText &whole = font.shaped(c.text);
            // With a hang of 30, a number whose tail is 20 wide is shifted 10 left of the column's
            // edge, so its point lands where the widest tail's does; a tail of 30 or more is
            // shifted 0.
            const double shift = hang - std::min(font.tailAdvance(whole, at), hang);
            // A number that fits left of the shift is drawn whole; otherwise it is fitted to that
            // room and never starts left of the column.
            if (whole.width <= w - shift) {
                ShapedTextCache::draw(p, x + w - shift - whole.width, y, whole);
                continue;
            }
            const ShapedText &s = font.fitted(c.text, w - shift, true);
            ShapedTextCache::draw(p, std::max(x, x + w - shift - s.width), y, s);
            continue;
        }
        const ShapedText &s = font.fitted(c.text, w, c.numeric);
        if (c.align == Align::Right)
            x += w - s.width;
        else if (c.align == Align::Center)
            x += (w - s.width) / 2;
        ShapedTextCache::draw(p, x, y, s);
    }
    ++m_line;
}

void ReportPainter::row(QPainter &p, const QList<Cell> &c)
{
    // Every second row is shaded, counted from the page's start or the last group header or
    // subtotal; the band reaches half a character past the table on each side.
    if (m_g.banding && m_rowOnPage % 2 == 1) {
        const double pad = m_g.charWidth / 2;
        p.fillRect(QRectF(-pad, top(), m_g.tableWidth + 2 * pad, m_g.lineHeight), kBand);
    }
    ++m_rowOnPage;
    cells(p, c, false);
}

void ReportPainter::groupHeader(QPainter &p, int level, const QString &text)
{
    // Two character widths per level; a negative level counts as 0.
    const double indent = std::max(0, level) * 2 * m_g.charWidth;
    p.setPen(Qt::black);
    ShapedTextCache::draw(p, indent, baseline(),
                          m_bold.fitted(text, std::max(0.0, m_g.tableWidth - indent), false));
    ++m_line;
    m_rowOnPage = 0; // banding starts again under each header
}

void ReportPainter::groupTotals(QPainter &p, int level, const QString &label, const QList<Cell> &c)
{
    // A thin rule over each subtotal.
    const double y = top() + m_g.lineHeight * 0.1;
    for (qsizetype i = 0; i < std::min(c.size(), m_columns.size()); ++i) {
        if (!c.at(i).text.isEmpty())
            rule(p, y, m_g.columnX.at(i), m_g.columnX.at(i) + m_g.columnWidth.at(i), 0.5);
    }
    p.setPen(Qt::black);
    // The label stands in the first run of columns without a subtotal (as on text pages),
    // indented by the group's level when that run is the first column.
    const qsizetype count = m_columns.size();
    // Cells past the end of the list count as empty.
    auto empty = [&](qsizetype i) { return i >= c.size() || c.at(i).text.isEmpty(); };
    qsizetype first = 0;
    while (first < count && !empty(first))
        ++first;
    qsizetype end = first;
    while (end < count && empty(end))
        ++end;
    const double indent = std::max(0, level) * 2 * m_g.charWidth;
    // For cells ["x", "", "", "5"], first is 1 and end 3, so the label runs from column 1's left
    // to a character short of column 3; a label's first run starting at column 0 begins at the
    // indent instead.
    const double left = first == 0 ? indent : first < count ? m_g.columnX.at(first) : 0;
    const double right = end < count ? m_g.columnX.at(end) - m_g.charWidth : m_g.tableWidth;
    // No label when every column has a subtotal or the room has no width.
    if (!label.isEmpty() && first < count && right - left > 0)
        ShapedTextCache::draw(p, left, baseline(), m_bold.fitted(label, right - left, false));
    cells(p, c, true);
    m_rowOnPage = 0;
}

void ReportPainter::totals(QPainter &p, const QList<Cell> &c)
{
    // A double rule over each column that has a total.
    const double gap = m_g.lineHeight / 6;
    // The double rule fills a blank line at its middle, its two rules a sixth of a line apart; it
    // marks each column with a total even where its cell is empty, and the totals come on the next
    // line.
    const double y = top() + m_g.lineHeight / 2;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).total == engine::Total::None)
            continue;
        const double x0 = m_g.columnX.at(i), x1 = x0 + m_g.columnWidth.at(i);
        rule(p, y - gap / 2, x0, x1);
        rule(p, y + gap / 2, x0, x1);
    }
    p.setPen(Qt::black);
    ++m_line;
    cells(p, c, true);
}

void paintRecordedPage(QPainter &p, ReportPainter &painter, const RecordedPage &page, int pageCount)
{
    // The lines are drawn in their recorded order, and the totals last.
    painter.beginPage(p, page, pageCount);
    if (page.headings)
        painter.headings(p);
    for (const PageLine &l : page.lines) {
        switch (l.kind) {
        case PageLine::Row:
            painter.row(p, l.cells);
            break;
        case PageLine::GroupHeader:
            painter.groupHeader(p, l.level, l.text);
            break;
        case PageLine::GroupTotals:
            painter.groupTotals(p, l.level, l.text, l.cells);
            break;
        }
    }
    if (page.hasTotals)
        painter.totals(p, page.totals);
}

DrawnTexts ReportPainter::measure(const RecordedPage &page)
{
    prepareColumns(page);
    DrawnTexts texts;
    for (const engine::LayoutColumn &c : std::as_const(m_columns))
        texts.headings << m_bold.advance(c.heading);
    // Each column's widest text starts from its heading's bold width.
    texts.widest = texts.headings;
    for (const PageLine &l : page.lines) {
        if (l.kind != PageLine::GroupHeader)
            widest(texts.widest, l.cells, l.kind == PageLine::Row ? m_body : m_bold);
    }
    widest(texts.widest, page.totals, m_bold);
    // The width of a body "0".
    texts.digit = m_body.advance(QStringLiteral("0"));
    return texts;
}

void ReportPainter::widest(QList<double> &widths, const QList<Cell> &cells, ShapedTextCache &font)
{
    for (qsizetype i = 0; i < std::min(cells.size(), widths.size()); ++i) {
        const Cell &c = cells.at(i);
        if (c.text.isEmpty())
            continue;
        const ShapedText &s = font.shaped(c.text);
        double w = s.width;
        if (c.numeric && c.align == Align::Right) {
            // As cells() places it: the whole part, then the room kept for the decimals.
            const double hang = m_hang.at(i);
            // The same shift that cells() puts left of a number's tail.
            w += hang - std::min(font.tailAdvance(s, hangAt(i, c.text)), hang);
        }
        widths[i] = std::max(widths.at(i), w);
    }
}

DrawnTexts drawnTexts(const QList<engine::LayoutColumn> &columns, const RecordedPage &page,
                      int pixels)
{
    PageGeometry g;
    g.fontPixels = pixels;
    // Room without bounds: the hanging part of a number is measured whole.
    g.columnWidth.fill(std::numeric_limits<double>::max() / 4, columns.size());
    ReportPainter painter(g, columns);
    return painter.measure(page);
}

QList<double> naturalWidths(const QList<engine::LayoutColumn> &columns, const RecordedPage &page)
{
    // Plain advances in these two fonts, with no room for decimal alignment, unlike measure.
    const QFontMetricsF body(PageGeometry::bodyFont(100));
    const QFontMetricsF bold(PageGeometry::bodyFont(100, true));
    QList<double> widths;
    for (const engine::LayoutColumn &c : columns)
        widths << bold.horizontalAdvance(c.heading);
    auto take = [&](const QList<Cell> &cells, const QFontMetricsF &fm) {
        for (qsizetype i = 0; i < std::min(cells.size(), widths.size()); ++i) {
            if (!cells.at(i).text.isEmpty())
                widths[i] = std::max(widths.at(i), fm.horizontalAdvance(cells.at(i).text));
        }
    };
    for (const PageLine &l : page.lines) {
        if (l.kind != PageLine::GroupHeader)
            take(l.cells, l.kind == PageLine::Row ? body : bold);
    }
    take(page.totals, bold);
    return widths;
}

} // namespace orv::paint
