#pragma once

#include "reportpainter.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

namespace orv::paint {

class PageSpool;
class PreviewPage;

// The preview of "D": the report's pages drawn at a zoom, one page at a time, with page
// navigation (first, previous, next, last), zoom in, zoom out, fit width, fit page, the
// zoom in percent, and printing (the print dialog, then the pages at the printer's
// resolution). It opens sized to the free space of its screen and centred on its parent.
class PreviewDialog final : public QDialog
{
    Q_OBJECT

public:
    // pages: the report's pages, kept in a spool file; the dialog reads the one it shows.
    // reportPages: m of "Page n of m" (0: the pages say "Page n").
    PreviewDialog(PageGeometry geometry, QList<engine::LayoutColumn> columns,
                  std::unique_ptr<PageSpool> pages, int reportPages, const QString &title,
                  QWidget *parent = nullptr);
    ~PreviewDialog() override;

    // How the zoom follows the window: not at all (a zoom set by the user), or keeping the
    // page's width, or the whole page, in view as the window is resized.
    enum class Fit { None, Width, Page };

    int pageCount() const;
    int currentPage() const { return m_current; } // from 0
    double zoom() const { return m_zoom; }        // 1.0: the page's real size on screen
    Fit fit() const { return m_fit; }

    void showPage(int index);
    void setZoom(double zoom); // ends a fit
    void fitToWidth();
    void fitToPage();

    // The size the window opens at over that parent (nullptr: the primary screen): room for
    // a page at its real size, but at most 90% of the screen's free space.
    static QSize startSize(const QWidget *parent);
    // Prints every page (or the printer's from/to range) onto an already set up printer.
    bool printTo(QPrinter &printer);

    // Draws one page, white paper and all, onto a painter scaled to painting units.
    void paintPage(QPainter &p, int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const RecordedPage *page(int index);
    bool handleKey(int key);
    void applyZoom(double zoom);
    void applyFit();
    void print();
    void updateControls();

    PageGeometry m_geometry;
    QList<engine::LayoutColumn> m_columns;
    std::unique_ptr<PageSpool> m_pages;
    int m_reportPages = 0;
    int m_cachedIndex = -1; // the page last read from the spool
    RecordedPage m_cached;
    int m_current = 0;
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    PreviewPage *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QList<QAction *> m_backward;
    QList<QAction *> m_forward;
};

} // namespace orv::paint
