#pragma once

#include "timerdialoglogic.h"

#include <QDialog>

class QGridLayout;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace orv {

class Prompter;

// frmTimer, "Timer Settings": the live clock, the date and time boxes with their day and
// hour buttons, Set, Clear and Cancel. The rules are TimerDialogLogic's.
class FrmTimer final : public QDialog
{
    Q_OBJECT
public:
    FrmTimer(TimerDialogLogic &logic, Prompter &prompter, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGridLayout *buildDateTimeBoxes();
    void updateClock();
    void showOutcome(const TimerDialogLogic::Outcome &outcome, QLineEdit *box);
    void setClicked();

    TimerDialogLogic &m_logic;
    Prompter &m_prompter;
    QLabel *m_clock = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_time = nullptr;
    QTimer *m_timer1 = nullptr;
};

} // namespace orv
