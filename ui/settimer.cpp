/*
 * Drives the set's scheduled run. EnableTimer writes the set's TimerDate and TimerTime into the
 * label and starts a one-second QTimer. Each tick reads the due moment back from that label text
 * and blinks the label through setLabelBold while waiting. Once the clock passes the due moment,
 * the tick switches the schedule off and calls runSet. The on/off flag lives in WindowLogic, so
 * tick checks it first and stops its own timer when the flag was cleared elsewhere.
 */
#include "settimer.h"

#include "failure.h"
#include "mainview.h"
#include "prompter.h"
#include "reportset.h"
#include "runengine.h"
#include "setformat.h"
#include "windowlogic.h"

#include <QLocale>
#include <QTimer>
#include <stdexcept>

namespace orv {

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

const Clock &Clock::system()
{
    // A function-local static, built on the first call and shared by every caller; SetTimer keeps
    // its address, which stays valid for the program's life.
    static const SystemClock clock;
    return clock;
}

QString timerDateText(const QDate &date)
{
    return QLocale::c().toString(date, u"MM/dd/yyyy");
}

QString timerTimeText(const QTime &time)
{
    // The C locale keeps the text the same under any user language; "hh" with "ap" gives a 12-hour
    // form, so 14:05 becomes "02:05 pm".
    return QLocale::c().toString(time, u"hh:mm ap");
}

std::optional<QDateTime> readTimerMoment(const QString &dueText, QDate today)
{
    const QString text = dueText.trimmed();
    // The date forms hold no blank, so the first blank ends the date.
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return std::nullopt;
    const QDate date = parseTimerDate(QStringView(text).left(blank), today);
    // The time text holds a blank of its own before am/pm, which is why only the first blank
    // splits and the time takes everything after it.
    const QTime time = parseTimerTime(QStringView(text).mid(blank + 1));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

SetTimer::SetTimer(ReportSet &set, WindowLogic &window, QObject *parent)
    : QObject(parent), m_set(set), m_window(window), m_clock(&Clock::system()),
      m_timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &SetTimer::tick);
}

SetTimer::~SetTimer() = default;

bool SetTimer::timerActive() const
{
    return m_timer1->isActive();
}

void SetTimer::EnableTimer(bool TimerOn)
{
    m_window.setTimerOn(TimerOn);
    // Tick reads the due moment from this string rather than from the set, so changing the set's
    // fields after arming does not move the schedule.
    m_label = TimerOn ? m_set.TimerDate + u' ' + m_set.TimerTime : QString();
    m_window.view().setTimerLabel(m_label);
    // Resets the blink phase so the first tick after arming turns the label bold.
    m_bold = false;
    if (setLabelBold)
        setLabelBold(false);
    if (TimerOn)
        m_timer1->start();
    else
        m_timer1->stop();
}

void SetTimer::tick()
{
    if (!m_window.TimerOn()) {
        // NewSet switched the schedule off (and emptied the label) behind our back.
        EnableTimer(false);
        return;
    }
    // A run or a preview under way refuses another run; the due run waits for the first
    // tick after it, rather than being switched off and refused.
    if (m_window.runEngine() && m_window.runEngine()->busy())
        return;
    try {
        const std::optional<QDateTime> due = readTimerMoment(m_label, m_clock->now().date());
        // Thrown so that the catch below both disarms the schedule and reports the failure once,
        // instead of once per second.
        if (!due)
            throw std::runtime_error("Type mismatch");
        // Strictly later: a run due at 09:30 starts on the first tick after 09:30:00.
        if (m_clock->now() > *due) {
            // Disarmed before runSet, so one arming gives exactly one run.
            EnableTimer(false);
            if (runSet)
                runSet();
            if (setLabelBold)
                setLabelBold(false);
            return;
        }
        // Flips on every tick: bold for one second, regular for the next.
        m_bold = !m_bold;
        if (setLabelBold)
            setLabelBold(m_bold);
    } catch (...) {
        // Any failure disarms first, so the message is not raised again on the next tick.
        EnableTimer(false);
        m_window.prompter().inform(describeFailure(std::current_exception()).description +
                                   QStringLiteral(" in Timer"));
    }
}

} // namespace orv
