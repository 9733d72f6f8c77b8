#include "progresswindow.h"

#include "reportheader.h"
#include "rtdialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <array>

namespace orv::rtdialogs {

namespace {

// The window the user works in: the top of the chain of parents of the host (the help
// window and the program's dialogs belong to the main window).
QWidget *programWindow()
{
    QWidget *w = hostWindow();
    while (w && w->parentWidget())
        w = w->parentWidget()->window();
    return w;
}

qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QRect progressWindowPlace(const QRect &host, const QSize &frame, const QRect &available)
{
    constexpr int kGap = 4;
    // Beside the host's lower end, at its foot, then above it: the toolbar and the report
    // fields stay in sight longest. Each place is kept inside the screen; the first that
    // covers the least of the host wins.
    const std::array<QPoint, 4> tries{
        QPoint(host.right() + 1 + kGap, host.bottom() + 1 - frame.height()),
        QPoint(host.left() - kGap - frame.width(), host.bottom() + 1 - frame.height()),
        QPoint(host.right() + 1 - frame.width(), host.bottom() + 1 + kGap),
        QPoint(host.right() + 1 - frame.width(), host.top() - kGap - frame.height()),
    };
    QRect best;
    qint64 bestCover = -1;
    for (const QPoint &at : tries) {
        QRect r(at, frame);
        r.moveLeft(std::clamp(r.left(), available.left(),
                              std::max(available.left(), available.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - r.height())));
        const qint64 cover = overlap(r, host);
        if (bestCover < 0 || cover < bestCover) {
            best = r;
            bestCover = cover;
        }
    }
    return best;
}

std::unique_ptr<ProgressWindow> ProgressWindow::open(const QString &reportName,
                                                     const QString &reportTitle, QWidget *parent)
{
    if (!widgetsAvailable())
        return nullptr;
    QWidget *userWindow = QApplication::activeWindow();
    QWidget *host = parent ? parent->window() : programWindow();
    auto window = std::make_unique<ProgressWindow>(reportName, reportTitle, host);
    window->m_userWindow = userWindow;
    if (host) {
        // makeTitleFit may have widened it already; else it takes its natural size.
        if (!window->testAttribute(Qt::WA_Resized))
            window->resize(window->sizeHint());
        // Before it is shown the window has no frame: the host's stands in for it.
        const QRect hostFrame = host->frameGeometry();
        const QSize margins = hostFrame.size() - host->geometry().size();
        const QScreen *screen = host->screen() ? host->screen() : QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : hostFrame;
        window->move(progressWindowPlace(hostFrame, window->size() + margins, available).topLeft());
    }
    window->show();
    return window;
}

ProgressWindow::ProgressWindow(const QString &reportName, const QString &reportTitle,
                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(reportWindowTitle(tr("Running Report"), reportName));
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    auto *title = new QLabel(reportTitle, this);
    title->setObjectName(QStringLiteral("lblReport"));
    m_rows = new QLabel(QStringLiteral("0"), this);
    m_rows->setObjectName(QStringLiteral("lblRows"));
    m_pages = new QLabel(QStringLiteral("0"), this);
    m_pages->setObjectName(QStringLiteral("lblPages"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Neither focus nor the default: Space and Enter never press it.
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setAutoDefault(false);
    cancel->setDefault(false);

    auto *form = new QFormLayout(this);
    form->addRow(title);
    form->addRow(tr("Rows"), m_rows);
    form->addRow(tr("Pages"), m_pages);
    // A button of its own size at the right, not a bar across the window.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    makeTitleFit(this);
}

void ProgressWindow::setProgress(qint64 rows, int pages)
{
    const QLocale locale;
    m_rows->setText(locale.toString(rows));
    m_pages->setText(locale.toString(pages));
}

bool ProgressWindow::event(QEvent *event)
{
    // Some platforms activate every window they show, whatever it asks for. Unless the user
    // pressed a button on this window to activate it, the activation goes back at once, so
    // that typing meant for the user's window never reaches this one.
    if (event->type() == QEvent::WindowActivate &&
        QGuiApplication::mouseButtons() == Qt::NoButton && m_userWindow && m_userWindow != this &&
        m_userWindow->isVisible())
        m_userWindow->activateWindow();
    return QDialog::event(event);
}

void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Only Escape, and only when this window is the one the user works in; Enter and the
    // rest are not this window's.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        isActiveWindow()) {
        reject();
        return;
    }
    event->ignore();
}

void ProgressWindow::reject()
{
    // The window stays up until the run has stopped and closes it.
    m_cancel = true;
}

} // namespace orv::rtdialogs
