#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace orv {

class ReportSet;
class WindowLogic;

// Where the schedule reads the time; tests put a clock of their own in its place.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    static const Clock &system();
};

// The display forms of the schedule: "mm/dd/yyyy" and "hh:nn am/pm".
QString timerDateText(const QDate &date);
QString timerTimeText(const QTime &time);
// A date box's text, a blank and a time box's text, read as one moment (to the minute
// as typed); nothing when either part does not read. Two-digit years are read around
// `today`.
std::optional<QDateTime> readTimerMoment(const QString &dueText,
                                         QDate today = QDate::currentDate());

// The main window's scheduled run: Timer1, ticking once a second while the schedule is
// on, the label that shows the due moment and blinks, and the run of the whole set at the
// first tick after that moment. The schedule's on/off state is WindowLogic::TimerOn, which
// NewSet switches off too (a set closed or replaced never runs on the old schedule).
class SetTimer final : public QObject
{
    Q_OBJECT
public:
    SetTimer(ReportSet &set, WindowLogic &window, QObject *parent = nullptr);
    ~SetTimer() override;

    void setClock(const Clock &clock) { m_clock = &clock; }
    const Clock &clock() const { return *m_clock; }

    // Runs the whole set as Run Set does.
    std::function<void()> runSet;
    // The label's font: bold or regular.
    std::function<void(bool bold)> setLabelBold;

    // On: the label shows TimerDate, a blank and TimerTime, and Timer1 runs. Off: the label
    // is emptied and Timer1 stops.
    void EnableTimer(bool TimerOn);
    bool timerActive() const;
    QString labelText() const { return m_label; }

    // One tick of Timer1; the tests call it with their own clock instead of waiting.
    void tick();

private:
    ReportSet &m_set;
    WindowLogic &m_window;
    const Clock *m_clock;
    QTimer *m_timer1;
    QString m_label;
    bool m_bold = false;
};

} // namespace orv
