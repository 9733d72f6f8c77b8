#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;

namespace orv::rtdialogs {

// Where the progress window goes: beside the program's window or at its foot, inside the
// available screen, covering as little of the program's window as the screen allows.
// host and the result are frame geometries (title bar included); available is the screen's
// free area.
QRect progressWindowPlace(const QRect &host, const QSize &frame, const QRect &available);

// setDisplayStatus(-1): the window that shows a running report's rows and pages. It is not
// modal; the run updates it and polls cancelRequested() while it lets events through, so
// Cancel is seen between rows. Its title names the report (the name in its library); the
// report's title is shown inside.
//
// The user goes on working in the program's windows while a set runs, so this window never
// takes the keyboard focus: it opens without activation, asks the window manager for no
// focus, and hands the activation straight back when a platform gives it anyway. A report
// is cancelled only by a deliberate act on this window: its Cancel button, its close
// button, or Escape while it is the active window.
class ProgressWindow final : public QDialog
{
    Q_OBJECT

public:
    // nullptr without a widget application. Without a parent the window belongs to the
    // program's window (the top window of hostWindow()); a parent destroys the window when
    // it goes first (hold it in a QPointer).
    static std::unique_ptr<ProgressWindow>
    open(const QString &reportName, const QString &reportTitle, QWidget *parent = nullptr);

    ProgressWindow(const QString &reportName, const QString &reportTitle,
                   QWidget *parent = nullptr);

    void setProgress(qint64 rows, int pages);
    bool cancelRequested() const { return m_cancel; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override; // the Cancel button and the window's close button

private:
    QLabel *m_rows = nullptr;
    QLabel *m_pages = nullptr;
    // The window that was active when this one opened: it gets the activation back.
    QPointer<QWidget> m_userWindow;
    bool m_cancel = false;
};

} // namespace orv::rtdialogs
