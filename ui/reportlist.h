#pragma once

#include <QListWidget>

namespace orv {

// lstReports: a list box whose presses, drags and releases follow the program's own rules
// rather than the toolkit's. A left press on a row selects it and starts a drag that ends
// at the release; a press below the last row does nothing at all.
class ReportList final : public QListWidget
{
    Q_OBJECT
public:
    explicit ReportList(QWidget *parent = nullptr);

    int rowHeight() const;
    int topRow() const;
    bool dragging() const { return m_dragging; }

Q_SIGNALS:
    // `row` is the row under the pointer; the handler returns whether a drag begins
    // through `startDrag`.
    void rowPressed(int row, bool rightButton, bool *startDrag);
    void dropped(int boundary);
    void contextMenuWanted(const QPoint &globalPos);
    void deleteReleased();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool m_dragging = false;
};

} // namespace orv
