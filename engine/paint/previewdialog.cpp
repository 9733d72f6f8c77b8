/*
 * Shows a spooled report one page at a time in a modal dialog, drawn by the same report painter
 * that prints it. A PreviewPage inside a scroll area sizes itself from the page layout and the
 * zoom, and on each paint asks the dialog to draw the current page, which the dialog reads from
 * the spool through a one-page cache. Tool bar actions and keys go through showPage and setZoom,
 * or through fitToWidth and fitToPage, whose fit mode is kept and applied again whenever the
 * scroll area is resized. Printing runs the print dialog, then paints the chosen range at the
 * printer's resolution.
 */
#include "previewdialog.h"

#include "pagespool.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orv::paint {

namespace {
// One zoom step multiplies or divides the zoom by this: from 100%, one step in gives 125% and four
// steps give about 244%.
constexpr double kZoomStep = 1.25;
// applyZoom clamps every zoom to this range, 10% to 800%, a fitted one included.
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
        // Rounded up so that the last partial pixel of the page still lies inside the widget.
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
        // Scaled once here so that paintPage and the report painter both work in painting units.
        p.scale(scale(), scale());
        m_dialog->paintPage(p, m_dialog->currentPage());
    }

private:
    PreviewDialog *m_dialog;
};

PreviewDialog::PreviewDialog(PageGeometry geometry, QList<engine::LayoutColumn> columns,
                             std::unique_ptr<PageSpool> pages, int reportPages,
                             const QString &title, QWidget *parent)
    : QDialog(parent), m_geometry(std::move(geometry)), m_columns(std::move(columns)),
      m_pages(std::move(pages)), m_reportPages(reportPages)
{
    setWindowTitle(title.isEmpty() ? tr("Preview") : tr("Preview - %1").arg(title));
    setModal(true);

    // A tool bar rather than a row of buttons: on a narrow window it folds what does not fit
    // behind its extension button, so the window never has to be wider than the screen.
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Tool bar buttons show no mnemonics and take no Alt+letter of their own: the action
    // gets the shortcut its text marks.
    auto action = [this, bar](const char *name, const QString &text, auto slot) {
        auto *a = new QAction(text, this);
        a->setIconText(QString(text).remove(u'&')); // the default drops "..." as well
        // "Zoom &In" gives the shortcut Alt+I; "|<" and the other arrows mark no letter, so they
        // get an empty sequence and are reached by the keys of handleKey instead.
        a->setShortcut(QKeySequence::mnemonic(text));
        connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        bar->widgetForAction(a)->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto *first = action("cmdFirst", tr("|<"), [this] { showPage(0); });
    auto *previous = action("cmdPrevious", tr("<"), [this] { showPage(m_current - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_pageLabel);
    auto *next = action("cmdNext", tr(">"), [this] { showPage(m_current + 1); });
    auto *last = action("cmdLast", tr(">|"), [this] { showPage(pageCount() - 1); });
    // updateControls enables and disables each list as a group.
    m_backward = {first, previous};
    m_forward = {next, last};
    bar->addSeparator();
    action("cmdZoomIn", tr("Zoom &In"), [this] { setZoom(m_zoom * kZoomStep); });
    action("cmdZoomOut", tr("Zoom &Out"), [this] { setZoom(m_zoom / kZoomStep); });
    action("cmdFitWidth", tr("Fit &Width"), [this] { fitToWidth(); });
    action("cmdFitPage", tr("&Fit Page"), [this] { fitToPage(); });
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    m_zoomLabel->setContentsMargins(6, 0, 6, 0);
    m_zoomLabel->setToolTip(tr("Zoom"));
    bar->addWidget(m_zoomLabel);
    // The expanding spacer pushes Print and Close to the far end of the bar.
    auto *spring = new QWidget(this);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spring);
    action("cmdPrint", tr("&Print..."), [this] { this->print(); });
    action("cmdClose", tr("&Close"), [this] { accept(); });

    m_view = new PreviewPage(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    // A page smaller than the viewport stays centred on the dark background.
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_view);
    // The scroll area holds the focus and would take the page keys for scrolling; the filter
    // also follows its size for a fit.
    m_scroll->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    resize(startSize(parent));
    // Opens at real size with no fit; this also gives the page widget its first fixed size and the
    // zoom label its text.
    setZoom(1.0);
    updateControls();
}

QSize PreviewDialog::startSize(const QWidget *parent)
{
    // A letter or A4 page at its real size on a 96 dpi screen, with the window around it.
    const QSize wanted(900, 1000);
    // Never below this unless the screen itself is smaller.
    const QSize least(480, 360);
    // With no screen at all the wanted size is returned unbounded.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    // The tenth left over is for the window's frame and title bar.
    const QSize room = screen->availableGeometry().size() * 9 / 10;
    // With 1920×1040 free, room is 1728×936 and the result 900×936; with 400×300 free, room is
    // 360×270 and both bounds shrink to 360×270.
    return wanted.boundedTo(room).expandedTo(least.boundedTo(room));
}

PreviewDialog::~PreviewDialog() = default;

int PreviewDialog::pageCount() const
{
    // Without a spool there are no pages: navigation does nothing and printTo prints nothing.
    return m_pages ? m_pages->count() : 0;
}

const RecordedPage *PreviewDialog::page(int index)
{
    // Only one page is held in memory: repaints of the same page reuse it, and a change of page
    // reads the spool again. The pointer stays valid until page is called with another index.
    if (index != m_cachedIndex) {
        // Cleared before the read, which writes into m_cached: if the read fails, no index claims
        // the cache and the next call reads again.
        m_cachedIndex = -1;
        if (index < 0 || index >= pageCount() || !m_pages->read(index, &m_cached))
            return nullptr;
        m_cachedIndex = index;
    }
    return &m_cached;
}

void PreviewDialog::showPage(int index)
{
    // std::clamp needs pageCount() - 1 to be at least 0.
    if (pageCount() == 0)
        return;
    // With 5 pages, showPage(7) shows index 4 and showPage(-1) index 0, so the navigation actions
    // need no bounds of their own.
    m_current = std::clamp(index, 0, pageCount() - 1);
    m_scroll->verticalScrollBar()->setValue(0);
    m_view->update();
    updateControls();
}

void PreviewDialog::setZoom(double zoom)
{
    // Every explicit zoom, tool bar steps and keys included, stops following the window's size.
    m_fit = Fit::None;
    applyZoom(zoom);
}

void PreviewDialog::fitToWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void PreviewDialog::fitToPage()
{
    m_fit = Fit::Page;
    applyFit();
}

void PreviewDialog::applyZoom(double zoom)
{
    // Zooming in from 8.0 gives 10.0, which is held at 8.0.
    m_zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    // The whole sheet, margins included, in painting units; the page widget turns it into pixels
    // at the new zoom.
    m_view->updateSize(m_geometry.layout.fullRect(QPageLayout::Point).size() * kUnitsPerPoint);
    // A zoom of 0.8 shows "80%".
    m_zoomLabel->setText(tr("%1%").arg(qRound(m_zoom * 100)));
}

void PreviewDialog::applyFit()
{
    // A strip of the dark background stays visible around the page.
    constexpr int kMargin = 8;
    // The page's size in screen pixels at zoom 1.
    const QSizeF page = m_geometry.layout.fullRect(QPageLayout::Point).size() * kUnitsPerPoint *
                        (m_view->logicalDpiX() / kUnitsPerInch);
    // The viewport as it is without scroll bars: the fitted page needs none, except the
    // vertical one of a page that is taller than the window at its width.
    const QSize room = m_scroll->maximumViewportSize() - QSize(kMargin, kMargin);
    // A page 800 pixels wide in a room 792 wide gives a zoom of 0.99.
    double zoom = room.width() / page.width();
    if (m_fit == Fit::Page) {
        // The smaller ratio wins: a page of 800×1100 in a room of 792×592 gives min(0.99, about
        // 0.54).
        zoom = std::min(zoom, room.height() / page.height());
    } else if (page.height() * zoom > room.height()) {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                             m_scroll->verticalScrollBar());
        zoom = (room.width() - bar) / page.width();
    }
    applyZoom(zoom);
}

void PreviewDialog::paintPage(QPainter &p, int index)
{
    const QRectF full = m_geometry.layout.fullRect(QPageLayout::Point);
    // The white sheet comes first, so an unreadable page still shows as a blank page.
    p.fillRect(QRectF(QPointF(0, 0), full.size() * kUnitsPerPoint), Qt::white);
    const RecordedPage *recorded = page(index);
    if (!recorded)
        return;
    const QRectF paint = m_geometry.layout.paintRect(QPageLayout::Point);
    p.save();
    // The report painter's origin is the printable area's corner, so the painter moves there
    // within the full sheet; restore hands the caller its painter back unmoved.
    p.translate(paint.topLeft() * kUnitsPerPoint);
    ReportPainter painter(m_geometry, m_columns);
    paintRecordedPage(p, painter, *recorded, m_reportPages);
    p.restore();
}

bool PreviewDialog::printTo(QPrinter &printer)
{
    printer.setPageLayout(m_geometry.layout);
    // By default every page, indexes 0 to count − 1.
    int from = 0, to = pageCount() - 1;
    // The dialog's range counts from 1, and a from page of 0 means none was chosen: from 2 to 9
    // with 5 pages prints indexes 1 to 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(to, printer.toPage() - 1);
    }
    // No pages, or a range that starts past the last page, counts as success and opens no painter.
    if (from > to)
        return true;
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // One painter serves every page, since beginPage resets its line and column state for each.
    ReportPainter painter(m_geometry, m_columns);
    bool ok = true;
    for (int i = from; ok && i <= to; ++i) {
        const RecordedPage *recorded = page(i);
        // newPage comes before every page but the first; a page that cannot be read, or a newPage
        // that fails, ends the loop.
        ok = recorded && (i == from || printer.newPage());
        if (!ok)
            break;
        p.resetTransform();
        // No translation as in paintPage: a QPrinter that is not in full-page mode already has its
        // origin at the printable area.
        p.scale(printer.logicalDpiX() / kUnitsPerInch, printer.logicalDpiY() / kUnitsPerInch);
        paintRecordedPage(p, painter, *recorded, m_reportPages);
    }
    // end runs after a failure too, so the job is closed; its result joins ok.
    const bool ended = p.end();
    return ok && ended && printer.printerState() != QPrinter::Error;
}

void PreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    // An empty report still gives the dialog a range with a maximum of at least 1.
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

bool PreviewDialog::handleKey(int key)
{
    switch (key) {
    case Qt::Key_PageDown:
        // showPage clamps, so PageDown on the last page stays there.
        showPage(m_current + 1);
        return true;
    case Qt::Key_PageUp:
        showPage(m_current - 1);
        return true;
    case Qt::Key_Home:
        showPage(0);
        return true;
    case Qt::Key_End:
        showPage(pageCount() - 1);
        return true;
    case Qt::Key_Plus:
        setZoom(m_zoom * kZoomStep);
        return true;
    case Qt::Key_Minus:
        setZoom(m_zoom / kZoomStep);
        return true;
    default:
        return false;
    }
}

void PreviewDialog::keyPressEvent(QKeyEvent *event)
{
    // Other keys go on to QDialog, which handles Escape and Enter.
    if (!handleKey(event->key()))
        QDialog::keyPressEvent(event);
}

bool PreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll) {
        // Keys held with Ctrl, Alt or Meta pass through, so Ctrl+Home and the like still reach the
        // scroll area.
        constexpr Qt::KeyboardModifiers kCommand =
            Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A handled key returns true, so the scroll area does not scroll as well.
            if (!(key->modifiers() & kCommand) && handleKey(key->key()))
                return true;
        }
        // The event still goes on below, so the scroll area lays itself out too.
        if (event->type() == QEvent::Resize && m_fit != Fit::None)
            applyFit();
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewDialog::updateControls()
{
    const int n = pageCount();
    // Index 2 of 10 pages shows "Page 3 of 10".
    m_pageLabel->setText(n ? tr("Page %1 of %2").arg(m_current + 1).arg(n) : tr("No pages"));
    for (QAction *a : std::as_const(m_backward))
        a->setEnabled(m_current > 0);
    for (QAction *a : std::as_const(m_forward))
        a->setEnabled(m_current + 1 < n);
}

} // namespace orv::paint
