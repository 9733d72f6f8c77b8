#pragma once

#include "firstpage.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace orv::engine::designer {

// Page one of the report as the runtime painted it, scaled to the pane's width, under
// "Page 1 of ?" (the preview reads no further than page one) and the preview's fault.
class PreviewPane final : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewPane(QWidget *parent = nullptr);

    // page: what the last preview kept; message: why it failed (empty: it did not).
    void showPreview(std::shared_ptr<const FirstPage> page, const QString &message,
                     qint64 rowsRead);

Q_SIGNALS:
    void previewAllRequested();

private:
    class PageView;
    PageView *m_view = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_previewAll = nullptr;
};

} // namespace orv::engine::designer
