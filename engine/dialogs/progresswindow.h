#pragma once

#include <QDialog>
#include <memory>

class QLabel;

namespace orv::rtdialogs {

// setDisplayStatus(-1): the window that shows a running report's rows and pages. It is not
// modal; the run updates it and polls cancelRequested() while it lets events through, so
// Cancel (or closing the window) is seen between rows.
class ProgressWindow final : public QDialog
{
    Q_OBJECT

public:
    // nullptr without a widget application.
    static std::unique_ptr<ProgressWindow> open(const QString &reportTitle,
                                                QWidget *parent = nullptr);

    explicit ProgressWindow(const QString &reportTitle, QWidget *parent = nullptr);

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
