#pragma once

#include "pagegeometry.h"
#include "textlayout.h"

#include <QFontMetricsF>
#include <QList>
#include <QStringList>

class QPainter;

namespace orv::paint {

// Paints the parts of one report page, line by line, in painting units with the origin at
// the top left of the printable area; the caller scales the painter to its device. The
// lines follow the text pages: title and page number, the header lines, a blank line, the
// headings, their rule, the rows, and the totals under a double rule.
class ReportPainter final
{
public:
    ReportPainter(const PageGeometry &geometry, QList<engine::LayoutColumn> columns);

    void beginPage(QPainter &p, int number, const QString &title, const QStringList &headerLines);
    void headings(QPainter &p);
    void row(QPainter &p, const QList<engine::Cell> &cells);
    void totals(QPainter &p, const QList<engine::Cell> &cells);

    // The text a cell shows in a column of width characters: numbers too wide become #,
    // other text is cut (never inside a character).
    static QString fitCell(const QString &text, int width, bool numeric);

private:
    double baseline() const;
    void cells(QPainter &p, const QList<engine::Cell> &cells);

    PageGeometry m_g;
    QList<engine::LayoutColumn> m_columns;
    QFont m_font;
    QFont m_bold;
    QFontMetricsF m_metrics;
    QFontMetricsF m_boldMetrics;
    int m_line = 0;
};

// One page as the sink received it, kept for the preview (drawn again at any zoom, and
// printed from the preview at the printer's resolution).
struct RecordedPage
{
    int number = 0;
    QString title;
    QStringList headerLines;
    bool headings = false;
    QList<QList<engine::Cell>> rows;
    bool hasTotals = false;
    QList<engine::Cell> totals;
};

void paintRecordedPage(QPainter &p, ReportPainter &painter, const RecordedPage &page);

} // namespace orv::paint
