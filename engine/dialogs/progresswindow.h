#pragma once

#include <QDialog>
#include <memory>

class QLabel;

namespace orv::rtdialogs {

// setDisplayStatus(-1): the window that shows a running report's rows and pages. It is not
// modal; the run updates it and polls cancelRequested() while it lets events through, so
// Cancel (or closing the window) is seen between rows. Its title names the report (the name
// in its library); the report's title is shown inside.
class ProgressWindow final : public QDialog
{
    Q_OBJECT

public:
    // nullptr without a widget application. Without a parent the window opens over
    // hostWindow(); a parent destroys the window when it goes first (hold it in a QPointer).
    static std::unique_ptr<ProgressWindow>
    open(const QString &reportName, const QString &reportTitle, QWidget *parent = nullptr);

    ProgressWindow(const QString &reportName, const QString &reportTitle,
                   QWidget *parent = nullptr);

    void setProgress(qint64 rows, int pages);
    bool cancelRequested() const { return m_cancel; }

protected:
    void reject() override; // Escape and the window's close button cancel too

private:
    QLabel *m_rows = nullptr;
    QLabel *m_pages = nullptr;
    bool m_cancel = false;
};

} // namespace orv::rtdialogs
