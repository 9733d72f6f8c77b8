/*
 * Implements the timer dialog's rules against the set's TimerDate and TimerTime and the SetTimer's
 * clock and switch. The const members format now and the stored strings. The static helpers
 * reformat or step a box's text without touching any state. Only set and clear change the set or
 * the timer.
 */
#include "timerdialoglogic.h"

#include "reportset.h"
#include "setformat.h"
#include "settimer.h"

namespace orv {

TimerDialogLogic::TimerDialogLogic(ReportSet &set, SetTimer &timer) : m_set(set), m_timer(timer) {}

QString TimerDialogLogic::clockText() const
{
    const QDateTime now = m_timer.clock().now();
    return timerDateText(now.date()) + u' ' + timerTimeText(now.time());
}

TimerDialogLogic::Boxes TimerDialogLogic::initial() const
{
    return {m_set.TimerDate.trimmed(), m_set.TimerTime.trimmed()};
}

TimerDialogLogic::Boxes TimerDialogLogic::copyNow() const
{
    const QDateTime now = m_timer.clock().now();
    return {timerDateText(now.date()), timerTimeText(now.time())};
}

QString TimerDialogLogic::dateOnLeave(const QString &text)
{
    const QDate d = parseTimerDate(text);
    // A box that does not parse keeps its text as typed, so the user can correct it.
    return d.isValid() ? timerDateText(d) : text;
}

QString TimerDialogLogic::timeOnLeave(const QString &text)
{
    const QTime t = parseTimerTime(text);
    return t.isValid() ? timerTimeText(t) : text;
}

TimerDialogLogic::Outcome TimerDialogLogic::AdjustDate(const QString &text, int AdjustIncrement)
{
    // An empty Outcome carries no text and no message, so the box stays empty and nothing is
    // shown.
    if (text.isEmpty())
        return {};
    const QDate d = parseTimerDate(text);
    if (!d.isValid())
        return {std::nullopt, QStringLiteral("Invalid date."), Box::None};
    // QDate::addDays counts calendar days, so the last day of a month with +1 moves to the first
    // day of the next month.
    return {timerDateText(d.addDays(AdjustIncrement)), std::nullopt, Box::None};
}

TimerDialogLogic::Outcome TimerDialogLogic::AdjustTime(const QString &text, int AdjustIncrement)
{
    if (text.isEmpty())
        return {};
    const QTime t = parseTimerTime(text);
    if (!t.isValid())
        return {std::nullopt, QStringLiteral("Invalid time."), Box::None};
    // QTime wraps around midnight, and the date box is not touched.
    return {timerTimeText(t.addSecs(AdjustIncrement * 3600)), std::nullopt, Box::None};
}

TimerDialogLogic::SetOutcome TimerDialogLogic::set(const QString &date, const QString &time)
{
    const QString due = date + u' ' + time;
    // The schedule is switched off before any check, so a failed Set leaves no schedule running,
    // even if one was on before.
    m_timer.EnableTimer(false);
    const QDateTime now = m_timer.clock().now();
    const QDate day = parseTimerDate(date, now.date());
    if (date.isEmpty() || !day.isValid())
        return {false, QStringLiteral("Invalid date."), Box::Date};
    const std::optional<QDateTime> moment = readTimerMoment(due, now.date());
    if (time.isEmpty() || !moment)
        return {false, QStringLiteral("Invalid time."), Box::Time};
    // The checks run in order: date form, time form, date passed, time passed. The first failure
    // gives the message and the box to focus, so today's date with an earlier time fails on the
    // time check.
    if (day < now.date())
        return {false, QStringLiteral("The selected date has already passed."), Box::Date};
    if (*moment < now)
        return {false, QStringLiteral("The selected time has already passed."), Box::Time};
    // The strings are stored as typed, not in their display forms.
    m_set.TimerDate = date;
    m_set.TimerTime = time;
    m_timer.EnableTimer(true);
    m_set.Changed = true;
    return {true, std::nullopt, Box::None};
}

void TimerDialogLogic::clear()
{
    m_set.TimerDate.clear();
    m_set.TimerTime.clear();
    m_timer.EnableTimer(false);
    // The set is marked changed even when nothing was scheduled.
    m_set.Changed = true;
}

} // namespace orv
