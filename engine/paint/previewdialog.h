#pragma once

#include "reportpainter.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPrinter;
class QScrollArea;

namespace orv::paint {

class PageSpool;
class PreviewPage;

// The preview of "D": the report's pages drawn at a zoom, one page at a time, with page
// navigation (first, previous, next, last), zoom in, zoom out, fit to the window, and
// printing (the print dialog, then the pages at the printer's resolution).
class PreviewDialog final : public QDialog
{
    Q_OBJECT

public:
    // pages: the report's pages, kept in a spool file; the dialog reads the one it shows.
    PreviewDialog(PageGeometry geometry, QList<engine::LayoutColumn> columns,
                  std::unique_ptr<PageSpool> pages, const QString &title,
                  QWidget *parent = nullptr);
    ~PreviewDialog() override;

    int pageCount() const;
    int currentPage() const { return m_current; } // from 0
    double zoom() const { return m_zoom; }        // 1.0: the page's real size on screen

    void showPage(int index);
    void setZoom(double zoom);
    void fitToWindow();
    // Prints every page (or the printer's from/to range) onto an already set up printer.
    bool printTo(QPrinter &printer);

    // Draws one page, white paper and all, onto a painter scaled to painting units.
    void paintPage(QPainter &p, int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    const RecordedPage *page(int index);
    void print();
    void updateControls();

    PageGeometry m_geometry;
    QList<engine::LayoutColumn> m_columns;
    std::unique_ptr<PageSpool> m_pages;
    int m_cachedIndex = -1; // the page last read from the spool
    RecordedPage m_cached;
    int m_current = 0;
    double m_zoom = 1.0;
    PreviewPage *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
    QList<QWidget *> m_backward;
    QList<QWidget *> m_forward;
};

} // namespace orv::paint
