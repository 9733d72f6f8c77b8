#pragma once

#include <QString>
#include <optional>

namespace orv {

class ReportSet;
class SetTimer;

// The rules of frmTimer, without widgets: the clock text, the boxes' display forms, the
// day and hour steps, and Set and Clear with their checks. Messages come back as values;
// each has the exclamation icon and the title "Timer".
class TimerDialogLogic final
{
public:
    TimerDialogLogic(ReportSet &set, SetTimer &timer);

    struct Boxes
    {
        QString date;
        QString time;
        bool operator==(const Boxes &) const = default;
    };
    enum class Box { None, Date, Time };
    // What a button did: the box's new text, or the message to show (and the box that
    // takes the focus then).
    struct Outcome
    {
        std::optional<QString> text;
        std::optional<QString> message;
        Box focus = Box::None;
    };

    // "mm/dd/yyyy hh:nn am/pm" of now.
    QString clockText() const;
    // TimerDate and TimerTime, trimmed.
    Boxes initial() const;
    // Now, in the two display forms.
    Boxes copyNow() const;
    // A box's text in its display form when it reads, else as typed.
    static QString dateOnLeave(const QString &text);
    static QString timeOnLeave(const QString &text);
    // AdjustDate / AdjustTime: one day or one hour up (+1) or down (-1). An empty box stays
    // as it is, without a message. Across midnight only the time changes.
    static Outcome AdjustDate(const QString &text, int AdjustIncrement);
    static Outcome AdjustTime(const QString &text, int AdjustIncrement);
    // "Set": switches any schedule off, checks the boxes and, when they pass, stores them
    // as typed, switches the schedule on and marks the set changed (accepted).
    struct SetOutcome
    {
        bool accepted = false;
        std::optional<QString> message;
        Box focus = Box::None;
    };
    SetOutcome set(const QString &date, const QString &time);
    // "Clear": no schedule, no TimerDate or TimerTime; marks the set changed.
    void clear();

private:
    ReportSet &m_set;
    SetTimer &m_timer;
};

} // namespace orv
