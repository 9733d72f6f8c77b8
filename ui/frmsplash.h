#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace orv {

// frmSplash: the borderless window shown while the program starts. Timer1 closes it after
// 1.5 s (the program then loads the main window); timPaw makes the paw climb out of it.
class FrmSplash final : public QWidget
{
    Q_OBJECT
public:
    explicit FrmSplash(QWidget *parent = nullptr);

    QLabel *paw() const { return m_imgPaw; }
    int pawSteps() const { return m_step; }
    bool pawRunning() const { return m_timPaw.isActive(); }
    // Converts a distance in 1/1440 inch to pixels of this window's screen.
    int twips(int value) const;

Q_SIGNALS:
    // Timer1 fired and the splash closed.
    void finished();

private:
    void pawTick();

    QLabel *m_imgPaw = nullptr;
    QTimer m_timer1;
    QTimer m_timPaw;
    int m_step = 0;
};

// Fills the program's name, version and platform into a window that has the labels
// imgLogo, lblApplication, lblVersion and lblPlatform, and centres it.
void FillAboutLabels(QWidget *window);

} // namespace orv
