#include "reportpainter.h"

#include <QPainter>

namespace orv::paint {

ReportPainter::ReportPainter(const PageGeometry &geometry, QList<engine::LayoutColumn> columns)
    : m_g(geometry), m_columns(std::move(columns)), m_font(geometry.font()),
      m_bold(geometry.boldFont()), m_metrics(m_font), m_boldMetrics(m_bold)
{
}

QString ReportPainter::fitCell(const QString &text, int width, bool numeric)
{
    if (text.size() <= width)
        return text;
    if (numeric)
        return QString(std::max(0, width), u'#');
    qsizetype cut = std::max(0, width);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

double ReportPainter::baseline() const
{
    // Text sits at the top of its line slot; the slot may be taller than the font.
    return m_line * m_g.lineHeight + m_g.ascent;
}

void ReportPainter::beginPage(QPainter &p, int number, const QString &title,
                              const QStringList &headerLines)
{
    m_line = 0;
    p.setPen(Qt::black);
    const QString page = QStringLiteral("Page ") + QString::number(number);
    p.setFont(m_bold);
    const double pageWidth = m_boldMetrics.horizontalAdvance(page);
    const double room = std::max(0.0, m_g.width - pageWidth - 2 * m_g.charWidth);
    p.drawText(QPointF(0, baseline()), m_boldMetrics.elidedText(title, Qt::ElideRight, room));
    p.drawText(QPointF(m_g.width - pageWidth, baseline()), page);
    p.setFont(m_font);
    for (const QString &h : headerLines) {
        ++m_line;
        p.drawText(QPointF(0, baseline()), h);
    }
    m_line += 2; // the blank line
}

void ReportPainter::headings(QPainter &p)
{
    p.setFont(m_bold);
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString text = fitCell(m_columns.at(i).heading, m_columns.at(i).width, false);
        p.drawText(QPointF(m_g.columnX.at(i), baseline()), text);
    }
    p.setFont(m_font);
    ++m_line;
    const double y = (m_line + 0.5) * m_g.lineHeight;
    QPen pen(Qt::black);
    pen.setWidthF(m_g.fontPixels / 20.0);
    p.setPen(pen);
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        p.drawLine(QPointF(m_g.columnX.at(i), y),
                   QPointF(m_g.columnX.at(i) + m_g.columnWidth.at(i), y));
    p.setPen(Qt::black);
    ++m_line;
}

void ReportPainter::cells(QPainter &p, const QList<engine::Cell> &cells)
{
    const qsizetype n = std::min(cells.size(), m_columns.size());
    const double y = baseline();
    for (qsizetype i = 0; i < n; ++i) {
        const engine::Cell &c = cells.at(i);
        if (c.text.isEmpty())
            continue;
        const QString text = fitCell(c.text, m_columns.at(i).width, c.numeric);
        double x = m_g.columnX.at(i);
        if (c.align != engine::Align::Left) {
            const double free = m_g.columnWidth.at(i) - m_metrics.horizontalAdvance(text);
            x += c.align == engine::Align::Center ? free / 2 : free;
        }
        p.drawText(QPointF(x, y), text);
    }
    ++m_line;
}

void ReportPainter::row(QPainter &p, const QList<engine::Cell> &c)
{
    cells(p, c);
}

void ReportPainter::totals(QPainter &p, const QList<engine::Cell> &c)
{
    // A double rule over each column that has a total.
    QPen pen(Qt::black);
    pen.setWidthF(m_g.fontPixels / 20.0);
    p.setPen(pen);
    const double gap = m_g.lineHeight / 6;
    const double y = (m_line + 0.5) * m_g.lineHeight;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).total == engine::Total::None)
            continue;
        const double x0 = m_g.columnX.at(i), x1 = x0 + m_g.columnWidth.at(i);
        p.drawLine(QPointF(x0, y - gap / 2), QPointF(x1, y - gap / 2));
        p.drawLine(QPointF(x0, y + gap / 2), QPointF(x1, y + gap / 2));
    }
    p.setPen(Qt::black);
    ++m_line;
    cells(p, c);
}

void paintRecordedPage(QPainter &p, ReportPainter &painter, const RecordedPage &page)
{
    painter.beginPage(p, page.number, page.title, page.headerLines);
    if (page.headings)
        painter.headings(p);
    for (const QList<engine::Cell> &r : page.rows)
        painter.row(p, r);
    if (page.hasTotals)
        painter.totals(p, page.totals);
}

} // namespace orv::paint
