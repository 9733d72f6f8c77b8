/*
 * Records a named run of a set as a systemd user timer and later replays it. scheduleCommand
 * checks the name, the set file, the options kept for a run and the calendar time. It then writes
 * two files under the config home: a settings file that readSchedule reads back, and a timer
 * drop-in holding the time. scheduledRunCommand, started by that timer, reads the settings, enters
 * the recorded folder and hands the stored options and the set to runSetCommand. Writer and reader
 * both build their paths from configHome, so they find the same files only when they see the same
 * XDG_CONFIG_HOME.
 */
#include "schedule.h"

#include "commands.h"
#include "outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

// What systemd's user manager takes for %E: the unit and the runner must agree on it.
QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative value falls back to ~/.config, so both sides still name one folder.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + u"/.config"_s;
}

const QString kUnit = u"orvanta-schedule@"_s;

// Every written value becomes one key=value line, so a break inside a value would start a line of
// its own and be read as another key.
bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// The calendar event as systemd reads it, when systemd-analyze is there to ask; a time it
// cannot read would leave the timer without an elapse.
QString checkCalendar(const QString &when)
{
    // Blank or multi-line times are refused before systemd-analyze is asked at all.
    if (when.trimmed().isEmpty() || holdsLineBreak(when))
        return u"--at needs a calendar time such as \"Mon..Fri 06:30\"."_s;
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    // Without systemd-analyze the time is accepted unchecked.
    if (analyze.isEmpty())
        return QString();
    QProcess check;
    check.start(analyze, {u"calendar"_s, when});
    // Waits at most ten seconds; a hang or crash accepts the time rather than refusing it.
    if (!check.waitForFinished(10000) || check.exitStatus() != QProcess::NormalExit)
        return QString(); // the checker itself failed: the timer will say so
    if (check.exitCode() != 0)
        return u"systemd cannot read the time \""_s + when + u"\": "_s +
               QString::fromUtf8(check.readAllStandardError()).trimmed();
    return QString();
}

QString writeCreatingFolder(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return u"the folder "_s + folder + u" could not be created."_s;
    return writeWholeFile(path, bytes);
}

} // namespace

bool isScheduleName(const QString &name)
{
    // The first character may not be '-', and there are at most 64 characters in all, e.g.
    // "nightly_pdf" matches but "-x" does not; '.' and '/' never match, so the name cannot leave
    // the folders it is joined into.
    static const QRegularExpression pattern(u"^[A-Za-z0-9_][A-Za-z0-9_-]{0,63}$"_s);
    return pattern.match(name).hasMatch();
}

QString scheduleFile(const QString &name)
{
    return configHome() + u"/orvanta/schedules/"_s + name + u".conf"_s;
}

QString scheduleDropIn(const QString &name)
{
    return configHome() + u"/systemd/user/"_s + kUnit + name + u".timer.d/schedule.conf"_s;
}

QByteArray scheduleText(const Schedule &schedule)
{
    QString text = u"# The schedule "_s + schedule.name +
                   u", written by orvanta-run --schedule;"_s +
                   u" read by orvanta-run --scheduled "_s + schedule.name + u".\n"_s;
    text += u"Set="_s + schedule.set + u'\n';
    text += u"Folder="_s + schedule.folder + u'\n';
    text += u"At="_s + schedule.when + u'\n';
    // Each argument is written on its own line in order, so option and value pairs come back in
    // the same order.
    for (const QString &argument : schedule.arguments)
        text += u"Argument="_s + argument + u'\n';
    return text.toUtf8();
}

std::optional<Schedule> parseSchedule(const QString &name, const QByteArray &text, QString *error)
{
    Schedule schedule;
    schedule.name = name;
    // Lines are split on '\n' alone, so a '\r' left before it stays in the value.
    for (const QString &line : QString::fromUtf8(text).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Splitting at the first '=' lets values hold '=' themselves, e.g. "Argument=a=b" gives
        // the value "a=b".
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (equals < 0) {
            *error = u"a line without \"=\": "_s + line;
            return std::nullopt;
        }
        // A repeated Set, Folder or At keeps the last one; Argument lines accumulate.
        if (key == u"Set"_s)
            schedule.set = value;
        else if (key == u"Folder"_s)
            schedule.folder = value;
        else if (key == u"At"_s)
            schedule.when = value;
        else if (key == u"Argument"_s)
            schedule.arguments.append(value);
        // Other keys are left for later versions.
    }
    // A missing Set= leaves an empty path, which is not absolute and is refused; Folder and At may
    // be absent.
    if (!QDir::isAbsolutePath(schedule.set)) {
        *error = u"it names no set by its absolute path (Set=)."_s;
        return std::nullopt;
    }
    return schedule;
}

std::optional<Schedule> readSchedule(const QString &name, QString *error)
{
    // The name is checked before it is joined into a path.
    if (!isScheduleName(name)) {
        *error = u"\""_s + name + u"\" is not a schedule name."_s;
        return std::nullopt;
    }
    QFile file(scheduleFile(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.fileName() + u": "_s + file.errorString();
        return std::nullopt;
    }
    QString why;
    std::optional<Schedule> schedule = parseSchedule(name, file.readAll(), &why);
    if (!schedule)
        *error = file.fileName() + u": "_s + why;
    return schedule;
}

int scheduleCommand(const QStringList &arguments)
{
    // NAME SET.ovs --at WHEN, then the options of a run.
    auto refuse = [](const QString &why) {
        print(stderr, u"orvanta-run --schedule: "_s + why + u'\n');
        return kExitCannotOpen;
    };
    // Expects NAME at 0, SET at 1, "--at" at 2 and WHEN at 3, e.g. "daily report.ovs --at 06:30".
    if (arguments.size() < 4 || arguments.at(2) != u"--at"_s)
        return refuse(u"give NAME SET.ovs --at WHEN, then any options of a run."_s);
    Schedule schedule;
    schedule.name = arguments.at(0);
    schedule.when = arguments.at(3);
    if (!isScheduleName(schedule.name))
        return refuse(u"the name \""_s + schedule.name +
                      u"\" may hold letters, digits, \"_\" and \"-\" (not first), at most 64."_s);
    const QFileInfo set(arguments.at(1));
    if (!set.isFile())
        return refuse(u"there is no set file "_s + arguments.at(1) + u'.');
    // The set path and the current folder are recorded because the timer runs elsewhere; relative
    // option values such as a --json file resolve against that folder.
    schedule.set = set.absoluteFilePath();
    schedule.folder = QDir::currentPath();
    // Options are taken in pairs from index 4, e.g. "--json out.json --retry 3" stores four
    // arguments; an option without a value is refused.
    for (qsizetype i = 4; i < arguments.size(); i += 2) {
        const QString &option = arguments.at(i);
        static const QStringList kKept = {u"--json"_s, u"--mail-to"_s, u"--mail-on"_s, u"--retry"_s,
                                          u"--retry-wait"_s};
        if (!kKept.contains(option) || i + 1 >= arguments.size())
            return refuse(u"a run takes --json FILE, --mail-to ADDRESSES, --mail-on WHEN, "
                          "--retry N and --retry-wait SECONDS; not "_s +
                          option + u'.');
        schedule.arguments << option << arguments.at(i + 1);
    }
    for (const QString &text : QStringList{schedule.set, schedule.folder} + schedule.arguments) {
        if (holdsLineBreak(text))
            return refuse(u"a path or an option holds a line break."_s);
    }
    const QString calendar = checkCalendar(schedule.when);
    if (!calendar.isEmpty())
        return refuse(calendar);

    QString error = writeCreatingFolder(scheduleFile(schedule.name), scheduleText(schedule));
    if (error.isEmpty()) {
        // The template's own time is replaced, not added to.
        const QString dropIn = u"# The time of the schedule "_s + schedule.name +
                               u", written by orvanta-run --schedule.\n[Timer]\nOnCalendar=\n"_s +
                               u"OnCalendar="_s + schedule.when + u'\n';
        // The drop-in is written only after the settings file; if it then fails, the settings file
        // stays written.
        error = writeCreatingFolder(scheduleDropIn(schedule.name), dropIn.toUtf8());
    }
    if (!error.isEmpty())
        return refuse(error);
    // The timer is an instance of the template, named after the schedule.
    const QString unit = kUnit + schedule.name + u".timer"_s;
    print(stdout, u"Schedule "_s + schedule.name + u": "_s + schedule.set + u", at "_s +
                      schedule.when + u".\nIts settings: "_s + scheduleFile(schedule.name) +
                      u"\nIts time: "_s + scheduleDropIn(schedule.name) +
                      u"\nStart it with:\n  systemctl --user daemon-reload\n"_s +
                      u"  systemctl --user enable --now "_s + unit + u'\n');
    return kExitOk;
}

int scheduledRunCommand(const QString &name)
{
    QString error;
    const std::optional<Schedule> schedule = readSchedule(name, &error);
    if (!schedule) {
        print(stderr, u"orvanta-run --scheduled: "_s + error + u'\n');
        return kExitCannotOpen;
    }
    // An empty Folder leaves the run in the current folder.
    if (!schedule->folder.isEmpty() && !QDir::setCurrent(schedule->folder)) {
        print(stderr, u"orvanta-run --scheduled: the folder "_s + schedule->folder +
                          u" cannot be entered.\n"_s);
        return kExitCannotOpen;
    }
    // The set comes last, after the stored options, e.g. --json out.json /abs/report.ovs.
    return runSetCommand(schedule->arguments + QStringList{schedule->set});
}

} // namespace orv::cli
