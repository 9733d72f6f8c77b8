/*
 * Takes over the mouse handling of a list widget. It finds the row under the pointer and the drop
 * boundary from the row height and the first visible row. Presses, drops, right clicks and the
 * release of Delete are reported through signals. The receiver of rowPressed decides through an
 * out-parameter whether a drag starts; m_dragging then holds from that press to the release.
 */
#include "reportlist.h"

#include "windowrules.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace orv {

ReportList::ReportList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // One scroll step per row, so that the scroll bar's value is the first visible row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own dragging is off; the drag is tracked here instead.
    setDragEnabled(false);
}

int ReportList::rowHeight() const
{
    // Uses the first row's height, or the font height when the list is empty or gives no hint.
    const int h = count() > 0 ? sizeHintForRow(0) : 0;
    return h > 0 ? h : fontMetrics().height();
}

int ReportList::topRow() const
{
    return verticalScrollBar()->value();
}

void ReportList::mousePressEvent(QMouseEvent *event)
{
    const int row = rowUnderPointer(int(event->position().y()), rowHeight(), topRow());
    // Presses outside the rows are swallowed, so the selection stays as it was.
    if (row < 0 || row >= count()) {
        event->accept();
        return;
    }
    const bool right = event->button() == Qt::RightButton;
    // Only the left button reaches the base class and moves the selection; buttons other than left
    // and right are swallowed.
    if (event->button() == Qt::LeftButton)
        QListWidget::mousePressEvent(event);
    else if (!right) {
        event->accept();
        return;
    }
    bool startDrag = false;
    Q_EMIT rowPressed(row, right, &startDrag);
    if (startDrag && !right) {
        m_dragging = true;
        viewport()->setCursor(Qt::DragMoveCursor);
    }
}

void ReportList::mouseMoveEvent(QMouseEvent *event)
{
    // While an item is dragged the selection stays where the press put it.
    if (m_dragging) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void ReportList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        Q_EMIT contextMenuWanted(event->globalPosition().toPoint());
    if (m_dragging) {
        m_dragging = false;
        viewport()->unsetCursor();
        const QPoint pos = event->position().toPoint();
        // A release outside the viewport ends the drag without a drop.
        if (viewport()->rect().contains(pos))
            Q_EMIT dropped(dropBoundary(pos.y(), rowHeight(), topRow()));
    }
    event->accept();
}

void ReportList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is a second press.
    mousePressEvent(event);
}

void ReportList::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        // Acting on release and ignoring auto-repeat means that holding Delete down signals only
        // once.
        Q_EMIT deleteReleased();
        event->accept();
        return;
    }
    QListWidget::keyReleaseEvent(event);
}

} // namespace orv
