#include "previewdialog.h"

#include "pagespool.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orv::paint {

namespace {
constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.1;
constexpr double kZoomMax = 8.0;
} // namespace

// The current page, painted at the dialog's zoom.
class PreviewPage final : public QWidget
{
public:
    explicit PreviewPage(PreviewDialog *dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("pageView"));
    }

    // Screen pixels per painting unit.
    double scale() const { return m_dialog->zoom() * logicalDpiX() / kUnitsPerInch; }

    void updateSize(const QSizeF &pageUnits)
    {
        setFixedSize(QSize(int(std::ceil(pageUnits.width() * scale())),
                           int(std::ceil(pageUnits.height() * scale()))));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale(), scale());
        m_dialog->paintPage(p, m_dialog->currentPage());
    }

private:
    PreviewDialog *m_dialog;
};

PreviewDialog::PreviewDialog(PageGeometry geometry, QList<engine::LayoutColumn> columns,
                             std::unique_ptr<PageSpool> pages, const QString &title,
                             QWidget *parent)
    : QDialog(parent), m_geometry(std::move(geometry)), m_columns(std::move(columns)),
      m_pages(std::move(pages))
{
    setWindowTitle(title.isEmpty() ? tr("Preview") : tr("Preview - %1").arg(title));
    setModal(true);

    auto button = [this](const char *name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *first = button("cmdFirst", tr("|<"), [this] { showPage(0); });
    auto *previous = button("cmdPrevious", tr("<"), [this] { showPage(m_current - 1); });
    auto *next = button("cmdNext", tr(">"), [this] { showPage(m_current + 1); });
    auto *last = button("cmdLast", tr(">|"), [this] { showPage(pageCount() - 1); });
    m_backward = {first, previous};
    m_forward = {next, last};
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    auto *zoomIn = button("cmdZoomIn", tr("Zoom &In"), [this] { setZoom(m_zoom * kZoomStep); });
    auto *zoomOut = button("cmdZoomOut", tr("Zoom &Out"), [this] { setZoom(m_zoom / kZoomStep); });
    auto *fit = button("cmdFit", tr("&Fit"), [this] { fitToWindow(); });
    auto *print = button("cmdPrint", tr("&Print..."), [this] { this->print(); });
    auto *close = button("cmdClose", tr("&Close"), [this] { accept(); });

    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(previous),
                       static_cast<QWidget *>(m_pageLabel), static_cast<QWidget *>(next),
                       static_cast<QWidget *>(last), static_cast<QWidget *>(zoomIn),
                       static_cast<QWidget *>(zoomOut), static_cast<QWidget *>(fit)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(close);

    m_view = new PreviewPage(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    resize(900, 1000);
    setZoom(1.0);
    updateControls();
}

PreviewDialog::~PreviewDialog() = default;

int PreviewDialog::pageCount() const
{
    return m_pages ? m_pages->count() : 0;
}

const RecordedPage *PreviewDialog::page(int index)
{
    if (index != m_cachedIndex) {
        m_cachedIndex = -1;
        if (index < 0 || index >= pageCount() || !m_pages->read(index, &m_cached))
            return nullptr;
        m_cachedIndex = index;
    }
    return &m_cached;
}

void PreviewDialog::showPage(int index)
{
    if (pageCount() == 0)
        return;
    m_current = std::clamp(index, 0, pageCount() - 1);
    m_scroll->verticalScrollBar()->setValue(0);
    m_view->update();
    updateControls();
}

void PreviewDialog::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    m_view->updateSize(m_geometry.layout.fullRect(QPageLayout::Point).size() * kUnitsPerPoint);
}

void PreviewDialog::fitToWindow()
{
    const QSizeF page = m_geometry.layout.fullRect(QPageLayout::Point).size() * kUnitsPerPoint;
    const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
    const double unitsToPixels = m_view->logicalDpiX() / kUnitsPerInch;
    setZoom(std::min(room.width() / (page.width() * unitsToPixels),
                     room.height() / (page.height() * unitsToPixels)));
}

void PreviewDialog::paintPage(QPainter &p, int index)
{
    const QRectF full = m_geometry.layout.fullRect(QPageLayout::Point);
    p.fillRect(QRectF(QPointF(0, 0), full.size() * kUnitsPerPoint), Qt::white);
    const RecordedPage *recorded = page(index);
    if (!recorded)
        return;
    const QRectF paint = m_geometry.layout.paintRect(QPageLayout::Point);
    p.save();
    p.translate(paint.topLeft() * kUnitsPerPoint);
    ReportPainter painter(m_geometry, m_columns);
    paintRecordedPage(p, painter, *recorded);
    p.restore();
}

bool PreviewDialog::printTo(QPrinter &printer)
{
    printer.setPageLayout(m_geometry.layout);
    int from = 0, to = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(to, printer.toPage() - 1);
    }
    if (from > to)
        return true;
    QPainter p;
    if (!p.begin(&printer))
        return false;
    ReportPainter painter(m_geometry, m_columns);
    bool ok = true;
    for (int i = from; ok && i <= to; ++i) {
        const RecordedPage *recorded = page(i);
        ok = recorded && (i == from || printer.newPage());
        if (!ok)
            break;
        p.resetTransform();
        p.scale(printer.logicalDpiX() / kUnitsPerInch, printer.logicalDpiY() / kUnitsPerInch);
        paintRecordedPage(p, painter, *recorded);
    }
    const bool ended = p.end();
    return ok && ended && printer.printerState() != QPrinter::Error;
}

void PreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void PreviewDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_current + 1);
        break;
    case Qt::Key_PageUp:
        showPage(m_current - 1);
        break;
    case Qt::Key_Home:
        showPage(0);
        break;
    case Qt::Key_End:
        showPage(pageCount() - 1);
        break;
    case Qt::Key_Plus:
        setZoom(m_zoom * kZoomStep);
        break;
    case Qt::Key_Minus:
        setZoom(m_zoom / kZoomStep);
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

void PreviewDialog::updateControls()
{
    const int n = pageCount();
    m_pageLabel->setText(n ? tr("Page %1 of %2").arg(m_current + 1).arg(n) : tr("No pages"));
    for (QWidget *w : std::as_const(m_backward))
        w->setEnabled(m_current > 0);
    for (QWidget *w : std::as_const(m_forward))
        w->setEnabled(m_current + 1 < n);
}

} // namespace orv::paint
