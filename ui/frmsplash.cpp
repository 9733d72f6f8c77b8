/*
 * Builds the start-up splash window by hand. Its size and layout are given in 1/1440-inch units,
 * converted to pixels at the primary screen's logical DPI. The labels carry object names so that
 * FillAboutLabels, which any window with the same label names can use, finds and fills them. A 100
 * ms timer walks a paw picture through the steps of pawPosition until a step reports no more. A
 * single-shot 1.5 s timer closes the window and then emits finished.
 */
#include "frmsplash.h"

#include "frmabout.h"
#include "frmorvanta.h"
#include "toolicons.h"
#include "windowrules.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace orv {

namespace {

// The splash frame, 4455 by 3135 in 1/1440 inch.
constexpr int kFrameWidth = 4455;
constexpr int kFrameHeight = 3135;
constexpr int kPawSize = 480;

// The label is owned by parent and named, so that findChild can locate it later.
QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

void FillAboutLabels(QWidget *window)
{
    FrmOrvanta::CenterForm(window);
    // Each label is optional; a window lacking one of the names simply skips it.
    if (auto *logo = window->findChild<QLabel *>(QStringLiteral("imgLogo")))
        logo->setPixmap(toolIcon(ToolIcon::Program).pixmap(48, 48));
    if (auto *app = window->findChild<QLabel *>(QStringLiteral("lblApplication")))
        app->setText(QStringLiteral("Orvanta"));
    if (auto *version = window->findChild<QLabel *>(QStringLiteral("lblVersion")))
        version->setText(programVersionText());
    // A label without a buddy shows the ampersand as it is.
    if (auto *platform = window->findChild<QLabel *>(QStringLiteral("lblPlatform")))
        platform->setText(QStringLiteral("For T&T\u00ae SQL 8"));
}

FrmSplash::FrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmSplash"));
    // At 96 dpi this is 4455 × 96 / 1440 = 297 by 3135 × 96 / 1440 = 209 pixels.
    setFixedSize(twips(kFrameWidth), twips(kFrameHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(246, 241, 228));
    pal.setColor(QPalette::WindowText, QColor(40, 50, 70));
    setPalette(pal);

    auto *banner = label(this, "imgBanner");
    banner->setGeometry(0, 0, width(), twips(900));
    banner->setAutoFillBackground(true);
    QPalette bannerPal = banner->palette();
    bannerPal.setColor(QPalette::Window, QColor(40, 80, 140));
    banner->setPalette(bannerPal);

    auto *imgLogo = label(this, "imgLogo");
    imgLogo->setGeometry(twips(240), twips(90), twips(720), twips(720));
    auto *lblApplication = label(this, "lblApplication");
    QFont big = lblApplication->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    lblApplication->setFont(big);
    lblApplication->setGeometry(twips(1200), twips(1000), twips(3000), twips(500));
    auto *lblVersion = label(this, "lblVersion");
    lblVersion->setGeometry(twips(1200), twips(1550), twips(3000), twips(300));
    auto *lblPlatform = label(this, "lblPlatform");
    lblPlatform->setGeometry(twips(1200), twips(1850), twips(3000), twips(300));
    // Puts the logo above every sibling label, including those created after it.
    imgLogo->raise();

    m_imgPaw = label(this, "imgPaw");
    // At 96 dpi the paw pixmap is 480 × 96 / 1440 = 32 pixels square.
    m_imgPaw->setPixmap(drawnIcon(ToolIcon::Paw).pixmap(twips(kPawSize), twips(kPawSize)));
    const PawStep start = pawPosition(0);
    m_imgPaw->setGeometry(twips(start.left), twips(start.top), twips(kPawSize), twips(kPawSize));

    FillAboutLabels(this);

    m_timer1.setSingleShot(true);
    m_timer1.setInterval(1500);
    connect(&m_timer1, &QTimer::timeout, this, [this] {
        close();
        Q_EMIT finished();
    });
    m_timPaw.setInterval(100);
    connect(&m_timPaw, &QTimer::timeout, this, &FrmSplash::pawTick);
    // Both timers start only once every label exists and has been filled.
    m_timer1.start();
    m_timPaw.start();
}

int FrmSplash::twips(int value) const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 dpi is assumed.
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Adding 0.5 before truncation rounds to the nearest pixel for positive values; for example,
    // 900 at 120 dpi gives 75.
    return int(value * dpi / 1440.0 + 0.5);
}

void FrmSplash::pawTick()
{
    // The position of step m_step is shown before the counter advances, so the last step stays on
    // screen.
    const PawStep step = pawPosition(m_step);
    m_imgPaw->move(twips(step.left), twips(step.top));
    // On the final step the timer stops and m_step stays at that step's index.
    if (!step.more) {
        m_timPaw.stop();
        return;
    }
    ++m_step;
}

} // namespace orv
