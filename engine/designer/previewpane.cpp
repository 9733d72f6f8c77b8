/*
 * Shows page one of a report preview inside the designer. PreviewPane stacks a caption and a
 * "Preview All" button, a PageView that paints the kept page scaled to fit, and a status line.
 * showPreview decides whether a page is painted at all. It also decides whether the status shows
 * the failure message in red or the count of rows read. The button only re-emits
 * previewAllRequested.
 */
#include "previewpane.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::engine::designer {

// Paints the page as large as the widget allows, keeping its proportions.
class PreviewPane::PageView final : public QWidget
{
public:
    explicit PageView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("previewPage"));
        setMinimumSize(200, 260);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void setPage(std::shared_ptr<const FirstPage> page)
    {
        m_page = std::move(page);
        // m_size stays empty when there is no page or its number is not positive, so paintEvent
        // then only fills the background and never touches m_page.
        m_size = m_page && m_page->page.number > 0 ? m_page->size() : QSizeF();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Mid));
        if (m_size.isEmpty())
            return;
        // Keeps 8 pixels on each side. For example, a widget 216x316 and a page 200x400 give
        // min(200/200, 300/400) = 0.75, so the page is drawn 150x300 at x = (216-150)/2 = 33, y =
        // 8.
        const double zoom =
            std::min((width() - 16) / m_size.width(), (height() - 16) / m_size.height());
        // A widget no larger than the 16-pixel border gives a zoom of zero or less, and painting
        // stops before scaling by it.
        if (zoom <= 0)
            return;
        const QSizeF shown = m_size * zoom;
        const QPointF origin((width() - shown.width()) / 2, 8);
        // A translucent shadow offset by 3 pixels, drawn before the page.
        p.fillRect(QRectF(origin + QPointF(3, 3), shown), QColor(0, 0, 0, 60));
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Translating before scaling keeps the origin in widget pixels, while the page paints in
        // its own units from its top-left corner.
        p.translate(origin);
        p.scale(zoom, zoom);
        m_page->paint(p);
    }

private:
    std::shared_ptr<const FirstPage> m_page;
    QSizeF m_size;
};

PreviewPane::PreviewPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previewPane"));
    m_caption = new QLabel(tr("Page 1 of ?"), this);
    m_caption->setObjectName(QStringLiteral("previewCaption"));
    m_previewAll = new QPushButton(tr("Preview &All..."), this);
    m_previewAll->setObjectName(QStringLiteral("previewAll"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("previewStatus"));
    m_status->setWordWrap(true);
    m_view = new PageView(this);

    auto *top = new QHBoxLayout;
    top->addWidget(m_caption, 1);
    top->addWidget(m_previewAll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    connect(m_previewAll, &QPushButton::clicked, this, &PreviewPane::previewAllRequested);
}

void PreviewPane::showPreview(std::shared_ptr<const FirstPage> page, const QString &message,
                              qint64 rowsRead)
{
    // A page given together with a message, or with a page number that is not positive, is
    // dropped, and the view is cleared with nullptr.
    const bool painted = message.isEmpty() && page && page->page.number > 0;
    m_view->setPage(painted ? std::move(page) : nullptr);
    m_caption->setText(painted ? tr("Page 1 of ?") : tr("No preview"));
    if (!message.isEmpty()) {
        m_status->setStyleSheet(QStringLiteral("color: #b00020"));
        m_status->setText(message);
    } else {
        m_status->setStyleSheet(QString());
        // %n picks the singular or plural wording from rowsRead, narrowed to int.
        m_status->setText(tr("%n row(s) read for page one", nullptr, int(rowsRead)));
    }
}

} // namespace orv::engine::designer
