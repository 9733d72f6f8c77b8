#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace orv {

// The log viewer as a child of this program rather than a process handed to init: started
// with standard input from /dev/null and no descriptor of ours but 0-2 (an inherited set
// file descriptor would hold the set's lock for the viewer's life), in a session of its own
// so that a terminal's Ctrl+C for the program leaves it alone.
//
// False with the system's error number in *errorNumber when it cannot start (exec failed:
// no such file, no permission); *pid receives the process id otherwise.
bool startViewerProcess(const QString &program, const QStringList &arguments, int *errorNumber,
                        qint64 *pid);

// Reaps the child `pid` once it ends, from the event loop (a timer), and tells `ended`
// whether it failed: a non-zero exit status or a signal. The viewer is never killed: it
// outlives the program when the program ends first.
void watchViewerExit(qint64 pid, std::function<void(bool failed)> ended);

} // namespace orv
