#pragma once

#include "logevent.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace orv {

class Prompter;

// The run log kept beside each set file: its name, appending a record, showing it in the
// viewer program and cutting it back when it grows past a limit. Lines end with CR LF.
// What went wrong is a LogEvent, returned or told to the prompter; the words are chosen
// outside (app/logprompts.h).

// The log path of a set file: its folder, "/", its name up to the first "." and ".log".
// "/sets/Month.end.ovs" gives "/sets/Month.log"; the bare "Untitled.ovs" "/Untitled.log".
QString LogFileName(const QString &setFilePath);

struct LogResult
{
    std::optional<LogEvent> failure; // what went wrong; empty when it worked
    bool ok() const { return !failure; }
};

// Appends one record (followed by CR LF) to the log of the set file. The record goes out
// in a single write(2) on an O_APPEND descriptor, under an exclusive flock(2), so that two
// processes logging to one file never interleave their records and a concurrent purge never
// swallows one. A failure is RecordLost.
LogResult LogMsg(const QString &setFilePath, const QString &record);

// Whether a record could be appended to the log of the set file, without writing one: the
// log, when it exists, is a regular file this process may write; otherwise its folder lets
// this process create it. The failure (NotWritable) names the log and says why not.
LogResult checkLogWritable(const QString &setFilePath);

// How the viewer is found and started; tests replace it.
struct ViewerLauncher
{
    // The full path of the program, or empty when there is none of that name.
    std::function<QString(const QString &program)> findProgram;
    // Starts the program detached; false with the system's error number in *errorNumber when
    // it cannot start. *pid receives the started process's id.
    std::function<bool(const QString &program, const QStringList &arguments, int *errorNumber,
                       qint64 *pid)>
        startDetached;
    // Tells `ended` once the started viewer `pid` has ended, and whether it failed (a
    // viewer such as xdg-open that finds no program for the file ends with a failure and
    // shows nothing). Empty: the viewer's end is not watched.
    std::function<void(qint64 pid, std::function<void(bool failed)> ended)> watchExit;
    // Sends Ctrl+End to the viewer started as process `pid`, once its window exists, so
    // that it shows the end of the log.
    std::function<void(qint64 pid)> sendEndKey;
    // The program's own read-only log window, for when the viewer cannot be started (no
    // such program, or it fails to start); true when it showed the log. Empty in programs
    // without windows: then the user is told why the viewer did not start.
    std::function<bool(const QString &logPath)> showFallback;

    static ViewerLauncher system();
};

// Shows the set's log in the viewer program. The viewer setting is split by shell rules
// into program and arguments and the log path is appended as one more argument: no shell
// runs, so a path with blanks or shell characters stays one argument. The log missing, the
// viewer missing or failing to start are told to the prompter as events. True when the
// viewer was started; *viewerPid then names its process. When the viewer cannot start and
// the launcher has a fallback window, the log shows there (false: no viewer to send keys to);
// so it does, later, when a started viewer ends with a failure.
bool OpenLogFile(const QString &setFilePath, const QString &viewerSetting, Prompter &prompter,
                 const ViewerLauncher &launcher = ViewerLauncher::system(),
                 qint64 *viewerPid = nullptr);

// The command that sends Ctrl+End to the first visible window of process `pid`: it waits
// for the window at most `seconds`, activates it and sends the key to it. The key never
// goes to whatever window happens to be active (at a detached start the viewer has no
// window yet, and the key would reach Orvanta's own list).
QStringList endKeyCommand(const QString &xdotool, qint64 pid, int seconds = 10);

// Runs endKeyCommand detached when xdotool is installed and an X display is in use;
// otherwise nothing happens.
void sendEndKeyToViewer(qint64 pid);

enum class PurgeOutcome {
    NotNeeded, // no file, or smaller than the limit
    Declined,  // the user answered the question with anything but Yes
    Purged,
    Failed // told to the prompter (PurgeFailed); the file is as it was
};

// Cuts the file back to its newest whole lines, about `target` bytes, when it has reached
// `limit` bytes. With `confirm` the user is asked first (a PurgeQuestion told to the
// prompter; anything but Yes declines). The file is streamed (memory stays
// flat whatever its size) into a temporary file beside it, which is flushed to disk and
// renamed over it: the log is never lost, even when the machine dies mid-purge.
PurgeOutcome PurgeTextFile(const QString &path, std::int64_t limit, std::int64_t target,
                           Prompter &prompter, bool confirm);

} // namespace orv
