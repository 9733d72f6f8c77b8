/*
 * Builds the Timer Settings dialog and hands every user action to TimerDialogLogic, which supplies
 * the clock text, the first box contents and each adjusted or normalized value. The constructor
 * lays out the clock row, the date and time grid and the button row, then connects the buttons. A
 * one-second QTimer refreshes the clock label. The arrow buttons and Set pass the current box text
 * to the logic and apply what comes back: new text and an optional message through the Prompter,
 * and for Set either acceptance or a box to refocus. Leaving a box rewrites its text through the
 * event filter.
 */
#include "frmtimer.h"

#include "prompter.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

namespace {

QToolButton *arrowButton(QWidget *parent, const char *name, Qt::ArrowType arrow)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setArrowType(arrow);
    b->setAutoRaise(false);
    // The button never takes focus, so a click leaves the caret in its box and does not trigger
    // that box's FocusOut rewrite first.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

FrmTimer::FrmTimer(TimerDialogLogic &logic, Prompter &prompter, QWidget *parent)
    // No control box: the dialog closes through its buttons only.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_logic(logic),
      m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmTimer"));
    setWindowTitle(QStringLiteral("Timer Settings"));

    auto *outer = new QVBoxLayout(this);
    auto *clockRow = new QHBoxLayout;
    clockRow->addWidget(new QLabel(QStringLiteral("Current Time:"), this));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("lblCurrentDateTime"));
    // Room for the widest expected clock text is reserved up front, plus 8 pixels of margin,
    // because the dialog's size is frozen at the end of the constructor and would not grow for a
    // longer text later.
    m_clock->setMinimumWidth(
        QFontMetrics(font()).horizontalAdvance(QStringLiteral("00/00/0000 00:00 am")) + 8);
    clockRow->addWidget(m_clock);
    clockRow->addStretch(1);
    auto *cmdCopy = new QPushButton(QStringLiteral("Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    // Without autoDefault, a focused Copy, Clear or Cancel button never takes over Enter, so Enter
    // in a box always runs Set.
    cmdCopy->setAutoDefault(false);
    clockRow->addWidget(cmdCopy);
    outer->addLayout(clockRow);

    outer->addLayout(buildDateTimeBoxes());
    outer->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cmdOK = new QPushButton(QStringLiteral("Set"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto *cmdClear = new QPushButton(QStringLiteral("Clear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdClear->setAutoDefault(false);
    auto *cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClear);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // Copy only refills both boxes with the logic's current date and time; the dialog stays open.
    connect(cmdCopy, &QPushButton::clicked, this, [this] {
        const TimerDialogLogic::Boxes now = m_logic.copyNow();
        m_date->setText(now.date);
        m_time->setText(now.time);
    });
    connect(cmdOK, &QPushButton::clicked, this, &FrmTimer::setClicked);
    // Clear closes with accept, so the caller gets Accepted both after Set and after Clear.
    connect(cmdClear, &QPushButton::clicked, this, [this] {
        m_logic.clear();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The boxes exist only after buildDateTimeBoxes has run, so the filters must be installed
    // after it.
    m_date->installEventFilter(this);
    m_time->installEventFilter(this);

    m_timer1 = new QTimer(this);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &FrmTimer::updateClock);
    m_timer1->start();
    // The first refresh is called directly so the label is not blank during the timer's first
    // second.
    updateClock();
    const TimerDialogLogic::Boxes boxes = m_logic.initial();
    m_date->setText(boxes.date);
    m_time->setText(boxes.time);
    // This must come last: the size hint is taken once every widget and its text are in place, and
    // the size is then fixed.
    setFixedSize(sizeHint());
}

// The date and time boxes with their arrow buttons.
QGridLayout *FrmTimer::buildDateTimeBoxes()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("txtTimerDate"));
    m_time = new QLineEdit(this);
    m_time->setObjectName(QStringLiteral("txtTimerTime"));
    auto *dateLabel = new QLabel(QStringLiteral("Date"), this);
    dateLabel->setBuddy(m_date);
    auto *timeLabel = new QLabel(QStringLiteral("Time"), this);
    timeLabel->setBuddy(m_time);
    auto *dateUp = arrowButton(this, "cmdDateUp", Qt::UpArrow);
    auto *dateDown = arrowButton(this, "cmdDateDown", Qt::DownArrow);
    auto *timeUp = arrowButton(this, "cmdTimeUp", Qt::UpArrow);
    auto *timeDown = arrowButton(this, "cmdTimeDown", Qt::DownArrow);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_date, 1, 0);
    grid->addWidget(dateUp, 1, 1);
    grid->addWidget(dateDown, 1, 2);
    grid->addWidget(timeLabel, 0, 4);
    grid->addWidget(m_time, 1, 4);
    grid->addWidget(timeUp, 1, 5);
    grid->addWidget(timeDown, 1, 6);
    // The empty column 3 keeps at least 16 pixels between the date group and the time group.
    grid->setColumnMinimumWidth(3, 16);
    // Each arrow passes its box's current text and a step of +1 or -1 to a static adjuster, which
    // uses no state of m_logic.
    connect(dateUp, &QToolButton::clicked, this,
            [this] { showOutcome(TimerDialogLogic::AdjustDate(m_date->text(), +1), m_date); });
    connect(dateDown, &QToolButton::clicked, this,
            [this] { showOutcome(TimerDialogLogic::AdjustDate(m_date->text(), -1), m_date); });
    connect(timeUp, &QToolButton::clicked, this,
            [this] { showOutcome(TimerDialogLogic::AdjustTime(m_time->text(), +1), m_time); });
    connect(timeDown, &QToolButton::clicked, this,
            [this] { showOutcome(TimerDialogLogic::AdjustTime(m_time->text(), -1), m_time); });
    return grid;
}

void FrmTimer::updateClock()
{
    m_clock->setText(m_logic.clockText());
}

bool FrmTimer::eventFilter(QObject *watched, QEvent *event)
{
    // On leaving a box, its text is replaced by the logic's normalized form; the base result is
    // returned, so the focus change itself goes ahead.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_date)
            m_date->setText(TimerDialogLogic::dateOnLeave(m_date->text()));
        else if (watched == m_time)
            m_time->setText(TimerDialogLogic::timeOnLeave(m_time->text()));
    }
    return QDialog::eventFilter(watched, event);
}

void FrmTimer::showOutcome(const TimerDialogLogic::Outcome &outcome, QLineEdit *box)
{
    // Either part of the outcome may be absent; the text is applied before any message is shown.
    if (outcome.text)
        box->setText(*outcome.text);
    if (outcome.message)
        m_prompter.inform(*outcome.message, PromptIcon::Exclamation, QStringLiteral("Timer"));
}

void FrmTimer::setClicked()
{
    // The logic judges both boxes together and says whether to close, what to say and which box to
    // focus.
    const TimerDialogLogic::SetOutcome outcome = m_logic.set(m_date->text(), m_time->text());
    if (outcome.accepted) {
        accept();
        return;
    }
    if (outcome.message)
        m_prompter.inform(*outcome.message, PromptIcon::Exclamation, QStringLiteral("Timer"));
    // A focus value other than Date or Time leaves the focus where it is.
    if (outcome.focus == TimerDialogLogic::Box::Date)
        m_date->setFocus();
    else if (outcome.focus == TimerDialogLogic::Box::Time)
        m_time->setFocus();
}

} // namespace orv
