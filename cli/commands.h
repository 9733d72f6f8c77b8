#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace orv {
struct AppSettings;
class LoadedRuntime;
class Prompter;
} // namespace orv

namespace orv::cli {

// Exit codes of orvanta-run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitItemFailed = 1;
inline constexpr int kExitCannotOpen = 2;

// Text to stdout or stderr as UTF-8, flushed at once (progress and check lines are read as
// they come).
inline void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// orvanta-run --show FILE: the set as JSON on stdout.
int showSetCommand(const QString &path);
// orvanta-run --convert IN OUT: IN (any version) written to OUT in the current format.
int convertSetCommand(const QString &in, const QString &out);

// orvanta-run SET.ovs [options]: runs the whole set. `arguments` are the command-line
// arguments after the program name. Lives in runcommand.cpp.
int runSetCommand(const QStringList &arguments);
// orvanta-run --set-mail-password [--in-settings]: the mail password from stdin into the
// session's secret store, else (or with `inSettingsFile`) the settings file
// (mailpassword.cpp).
int setMailPasswordCommand(bool inSettingsFile);
// The lines of --help that describe the run mode (runcommand.cpp).
QString runSetHelp();

// What a run and a check start with: the user's settings (read only: the runner never
// writes them back) and the runtime, loaded and started. False, after saying why on stderr,
// when the runtime cannot be loaded (runcommand.cpp).
bool startRunner(AppSettings &settings, LoadedRuntime &runtime, Prompter &prompter);

// orvanta-run --check SET.ovs: one line per item, "ok" or the code and message its run
// would give, without running anything (checkcommand.cpp). Exit status as for a run; items
// that only a person or a printer can complete are "ok, needs ...", not failures.
int checkSetCommand(const QString &path);

} // namespace orv::cli
