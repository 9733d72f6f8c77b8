#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv::cli {

// A named schedule: what the systemd user unit orvanta-schedule@NAME runs. Its settings
// file, ~/.config/orvanta/schedules/NAME.conf, holds the set's absolute path, the folder
// the run starts in and the run's options, so that a set at any path can be scheduled (an
// escaped path as the unit's instance name stops at 255 characters). One "Key=value" per
// line, the value to the end of the line, read as UTF-8; "Argument" repeats, one per
// argument; lines starting with "#" are comments.
struct Schedule
{
    QString name;
    QString set;           // absolute path of the set file
    QString folder;        // the run's working folder: relative names of the set resolve here
    QString when;          // the systemd calendar event (OnCalendar=)
    QStringList arguments; // options of the run (--json FILE, --mail-to ..., --mail-on ...)
};

// Letters, digits, "_" and "-", not starting with "-", at most 64 characters: a name that
// is its own escaped form in a unit name and a file name.
bool isScheduleName(const QString &name);
// $XDG_CONFIG_HOME (else ~/.config) + "/orvanta/schedules/NAME.conf".
QString scheduleFile(const QString &name);
// The timer's drop-in that carries the schedule's time, in the user's unit folder.
QString scheduleDropIn(const QString &name);

QByteArray scheduleText(const Schedule &schedule);
// The schedule read from its file's text; nullopt with the reason in *error.
std::optional<Schedule> parseSchedule(const QString &name, const QByteArray &text, QString *error);
// The schedule of that name read from its file.
std::optional<Schedule> readSchedule(const QString &name, QString *error);

// orvanta-run --schedule NAME SET.ovs --at WHEN [run options]: writes the settings file and
// the timer's drop-in and prints the systemctl line that starts the timer.
int scheduleCommand(const QStringList &arguments);
// orvanta-run --scheduled NAME: runs the set of the schedule, as the unit does.
int scheduledRunCommand(const QString &name);

} // namespace orv::cli
