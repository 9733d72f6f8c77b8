#pragma once

#include "pagegeometry.h"
#include "shapedtext.h"
#include "textlayout.h"

#include <QList>
#include <QStringList>

class QPainter;

namespace orv::paint {

// One line of a page's body as the sink received it.
struct PageLine
{
    enum Kind : qint8 { Row, GroupHeader, GroupTotals };
    Kind kind = Row;
    qint8 level = 0;           // groups: 0 is the outermost
    QString text;              // a group's header, or the label of its totals
    QList<engine::Cell> cells; // a row, or a group's subtotals
};

// One page as the sink received it, kept in the spool and painted once the number of pages
// is known (and again by the preview at any zoom).
struct RecordedPage
{
    int number = 0;
    QString title;
    QStringList headerLines;
    bool headings = false;
    QList<PageLine> lines;
    bool hasTotals = false;
    QList<engine::Cell> totals;
};

// Paints the parts of one report page, line by line, in painting units with the origin at
// the top left of the printable area; the caller scales the painter to its device. The
// lines follow the text pages: the title, the header lines (subtitle, run date), a blank
// line, the headings and their rule, the body (rows, group headers, group totals), and the
// totals under a double rule; below them the footer says "Page n of m".
class ReportPainter final
{
public:
    ReportPainter(const PageGeometry &geometry, QList<engine::LayoutColumn> columns);

    // page: the whole page, so that numbers line up on their decimal point across it;
    // pageCount: m of "Page n of m" (0: "Page n").
    void beginPage(QPainter &p, const RecordedPage &page, int pageCount);
    void headings(QPainter &p);
    void row(QPainter &p, const QList<engine::Cell> &cells);
    void groupHeader(QPainter &p, int level, const QString &text);
    void groupTotals(QPainter &p, int level, const QString &label,
                     const QList<engine::Cell> &cells);
    void totals(QPainter &p, const QList<engine::Cell> &cells);

    // Where the part of a number that hangs right of its decimal point starts: the
    // separator ('.' or ',', the last one, followed by digits) and anything after the digits
    // ("%", ")"). grouping: a character known to group thousands in this column, never taken
    // for the separator. The text's size when nothing hangs.
    static qsizetype hangStart(const QString &text, QChar grouping = {});
    // The same where the column's decimal point is known: the last point followed by a
    // digit; a text without one hangs nothing ("2,804" under a point of '.').
    static qsizetype hangAtPoint(const QString &text, QChar point);

    // What the page's texts take as this painter draws them: per column its heading and
    // its widest text, a number with the room its decimal alignment needs.
    DrawnTexts measure(const RecordedPage &page);

private:
    double top() const { return m_line * m_g.lineHeight; }
    double baseline() const { return top() + m_g.textOffset; }
    void prepareColumns(const RecordedPage &page);
    qsizetype hangAt(qsizetype column, const QString &text) const;
    // The widest text of each column among cells, its numbers placed on their point.
    void widest(QList<double> &widths, const QList<engine::Cell> &cells, ShapedTextCache &font);
    void cells(QPainter &p, const QList<engine::Cell> &cells, bool bold, qsizetype from = 0);
    void rule(QPainter &p, double y, double x0, double x1, double widthFactor = 1.0);

    PageGeometry m_g;
    QList<engine::LayoutColumn> m_columns;
    QList<engine::Align> m_headingAlign; // a heading over numbers stands right, as they do
    ShapedTextCache m_body;
    ShapedTextCache m_bold;
    ShapedTextCache m_title;
    ShapedTextCache m_header;
    QList<QChar> m_grouping; // per column, this page
    QList<double> m_hang;    // per column, this page: the widest hanging part of its numbers
    int m_line = 0;
    int m_rowOnPage = 0;
};

void paintRecordedPage(QPainter &p, ReportPainter &painter, const RecordedPage &page,
                       int pageCount);

// The widest text of each column on this page, its heading included, in units of a
// 10-point body font: an estimate of what columns without a given width are sized from.
QList<double> naturalWidths(const QList<engine::LayoutColumn> &columns, const RecordedPage &page);

// What the page's texts take drawn with a body font of pixels units (see DrawnTexts).
DrawnTexts drawnTexts(const QList<engine::LayoutColumn> &columns, const RecordedPage &page,
                      int pixels);

} // namespace orv::paint
