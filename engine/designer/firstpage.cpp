/*
 * Captures page one of a report run into a shared FirstPage and paints it afterwards. The target
 * made by makeFirstPageTarget resets the FirstPage, records the page's header, lines and totals
 * until endPage, and then reports a failed status so the runtime stops. size() and paint() rebuild
 * the page geometry from the recorded request and page each time they are called. The caller keeps
 * its own shared_ptr to read the result once the run is over.
 */
#include "firstpage.h"

#include "pagegeometry.h"

#include <QPainter>

namespace orv::engine::designer {

using paint::PageGeometry;
using paint::PageLine;
using paint::PaintStatus;

namespace {

// The geometry depends on the recorded content as well as the request: natural widths and the
// measure callback look at the page's texts, so it changes as lines are added.
PageGeometry geometryOf(const FirstPage &first)
{
    paint::PageInput in;
    in.columns = first.request.columns;
    in.givenWidths = first.request.givenWidths;
    in.linesPerPage = first.request.linesPerPage;
    in.pageSize = PageGeometry::paper(first.request.page.paper);
    in.page = first.request.page;
    in.naturalWidths = paint::naturalWidths(first.request.columns, first.page);
    in.measure = [&first](int pixels) {
        return paint::drawnTexts(first.request.columns, first.page, pixels);
    };
    return PageGeometry::compute(in);
}

class FirstPageTarget final : public paint::PaintTarget
{
public:
    FirstPageTarget(const paint::PaintRequest &request, std::shared_ptr<FirstPage> first)
        : m_first(std::move(first))
    {
        // Making a target resets the shared page, so a FirstPage reused for another run loses its
        // old content.
        m_first->request = request;
        m_first->page = {};
        m_first->complete = false;
    }

    void beginPage(int number, const QString &title, const QStringList &headerLines) override
    {
        // Once page one has ended, the calls for later pages are ignored.
        if (m_first->complete)
            return;
        m_first->page.number = number;
        m_first->page.title = title;
        m_first->page.headerLines = headerLines;
        ++m_pages;
    }
    void headings(const QList<LayoutColumn> &) override
    {
        if (!m_first->complete)
            m_first->page.headings = true;
    }
    void row(const QList<Cell> &cells) override { add(PageLine{PageLine::Row, 0, {}, cells}); }
    void groupHeader(int level, const QString &text) override
    {
        add(PageLine{PageLine::GroupHeader, qint8(level), text, {}});
    }
    void groupTotals(int level, const QString &label, const QList<Cell> &cells) override
    {
        add(PageLine{PageLine::GroupTotals, qint8(level), label, cells});
    }
    void totals(const QList<Cell> &cells) override
    {
        if (m_first->complete)
            return;
        m_first->page.hasTotals = true;
        m_first->page.totals = cells;
    }
    // From here on every recording method does nothing and status() reports failure.
    void endPage() override { m_first->complete = true; }

    // Not ok once page one is kept: the runtime reads no further row for it.
    PaintStatus status() const override
    {
        if (m_first->complete)
            return PaintStatus::failure('C', QStringLiteral("The preview keeps page one only."));
        return {};
    }
    PaintStatus finish() override { return {}; }
    void abort() override {}

private:
    void add(const PageLine &line)
    {
        if (!m_first->complete)
            m_first->page.lines.append(line);
    }

    std::shared_ptr<FirstPage> m_first;
};

} // namespace

QSizeF FirstPage::size() const
{
    // The geometry may turn the page when its columns need the room.
    return geometryOf(*this).layout.fullRect(QPageLayout::Point).size() * paint::kUnitsPerPoint;
}

void FirstPage::paint(QPainter &p) const
{
    const PageGeometry g = geometryOf(*this);
    const QRectF full = g.layout.fullRect(QPageLayout::Point);
    p.fillRect(QRectF(QPointF(0, 0), full.size() * paint::kUnitsPerPoint), Qt::white);
    // Before any page has begun, only the white paper is drawn.
    if (!complete && page.number == 0)
        return;
    const QRectF area = g.layout.paintRect(QPageLayout::Point);
    p.save();
    // The origin moves to the corner of the printable area, so recorded lines start at the
    // margins; save and restore keep the caller's transform.
    p.translate(area.topLeft() * paint::kUnitsPerPoint);
    paint::ReportPainter painter(g, request.columns);
    // The number of pages is not known: the preview stops after page one.
    paint::paintRecordedPage(p, painter, page, 0);
    p.restore();
}

std::unique_ptr<paint::PaintTarget> makeFirstPageTarget(const paint::PaintRequest &request,
                                                        std::shared_ptr<FirstPage> page)
{
    return std::make_unique<FirstPageTarget>(request, std::move(page));
}

} // namespace orv::engine::designer
