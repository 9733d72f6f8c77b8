// orvanta-run --set-mail-password, and where the mail password is kept (mailpassword.h).
#include "mailpassword.h"

#include "appsettings.h"
#include "commands.h"
#include "secretstore.h"
#include "setformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

// The terminal's settings while echo is off, for the signal handler that puts them back.
struct termios g_savedTerminal
{
};
std::atomic<bool> g_echoOff{false};
constexpr std::array<int, 4> kEndSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreTerminalAndEnd(int signal)
{
    if (g_echoOff.load())
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// One line from stdin, without its line end; nothing at the end of the input.
std::optional<QByteArray> readLine()
{
    QByteArray line;
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF)
            return line.isEmpty() ? std::nullopt : std::optional<QByteArray>(line);
        if (c == '\n')
            break;
        line.append(char(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The password from stdin. From a terminal: after a prompt, with echo off (and the echo
// restored however the command ends); from a pipe: its first line.
std::optional<QString> readPassword()
{
    if (::isatty(STDIN_FILENO) != 1) {
        const std::optional<QByteArray> line = readLine();
        return line ? std::optional<QString>(QString::fromUtf8(*line)) : std::nullopt;
    }
    struct termios quiet
    {
    };
    const bool canHide = ::tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
    std::array<struct sigaction, kEndSignals.size()> previous{};
    if (canHide) {
        struct sigaction action
        {
        };
        action.sa_handler = restoreTerminalAndEnd;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kEndSignals.size(); ++i)
            ::sigaction(kEndSignals[i], &action, &previous[i]);
        quiet = g_savedTerminal;
        quiet.c_lflag &= tcflag_t(~ECHO);
        quiet.c_lflag |= ECHONL;
        g_echoOff.store(::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0);
    }
    // Only now: what was typed before echo went off is discarded, so the prompt comes after.
    print(stderr, u"Mail password (an empty line removes it): "_s);
    std::optional<QByteArray> line = readLine();
    if (canHide) {
        if (g_echoOff.exchange(false))
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        for (std::size_t i = 0; i < kEndSignals.size(); ++i)
            ::sigaction(kEndSignals[i], &previous[i], nullptr);
    }
    if (!line)
        return std::nullopt;
    const QString password = QString::fromUtf8(*line);
    line->fill('\0');
    return password;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The password into the settings file (an empty one: removed from it).
int storeInSettings(QSettings &store, const QString &password)
{
    QString error;
    if (!password.isEmpty() && !makeSettingsPrivate(store.fileName(), &error)) {
        print(stderr, u"orvanta-run: "_s + error + u'\n');
        return kExitCannotOpen;
    }
    store.beginGroup(u"Mail"_s);
    if (password.isEmpty())
        store.remove(u"Password2"_s);
    else
        store.setValue(u"Password2"_s, scramblePassword(password));
    store.endGroup();
    store.sync();
    if (store.status() != QSettings::NoError) {
        print(stderr,
              u"orvanta-run: the settings could not be written: "_s + store.fileName() + u'\n');
        return kExitCannotOpen;
    }
    return kExitOk;
}

} // namespace

bool makeSettingsPrivate(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = u"The folder %1 cannot be made."_s.arg(info.absolutePath());
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        *error = u"%1: %2"_s.arg(path, systemError(errno));
        return false;
    }
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        *error = u"%1 is not a regular file."_s.arg(path);
    else if ((st.st_mode & 0077) != 0 && ::fchmod(fd, 0600) != 0) {
        *error = u"%1 cannot be made private: %2"_s.arg(path, systemError(errno));
        ok = false;
    }
    ::close(fd);
    return ok;
}

std::optional<QString> storedMailPassword(QString *error)
{
    SecretStore *store = secretStore(error);
    return store ? store->lookup(error) : std::nullopt;
}

int setMailPasswordCommand(bool inSettingsFile)
{
    // Read from stdin so that the password is never on a command line (ps, shell history).
    const std::optional<QString> password = readPassword();
    if (!password) {
        print(stderr, u"orvanta-run: no password was given (the input ended).\n"_s);
        return kExitCannotOpen;
    }
    const std::unique_ptr<QSettings> settings = AppSettings::openStore();
    if (!inSettingsFile) {
        QString why;
        if (SecretStore *store = secretStore(&why)) {
            why = password->isEmpty() ? store->clear()
                                      : store->store(u"Orvanta mail password"_s, *password);
        }
        if (why.isEmpty()) {
            // No second copy in the file: the store's is the one the runner reads.
            const int status = storeInSettings(*settings, QString());
            if (status == kExitOk)
                print(stderr, password->isEmpty()
                                  ? u"The mail password is removed.\n"_s
                                  : u"The mail password is stored in the secret store of this "
                                    u"session. Runs without it (cron) do not reach it: for "
                                    u"them use --set-mail-password --in-settings.\n"_s);
            return status;
        }
        if (!password->isEmpty())
            print(stderr,
                  u"The secret store cannot be used (%1); the settings file serves.\n"_s.arg(why));
    }
    const int status = storeInSettings(*settings, *password);
    if (status == kExitOk && !password->isEmpty())
        print(stderr, u"The mail password is stored, scrambled, in %1, which only you may "
                      u"read.\n"_s.arg(settings->fileName()));
    else if (status == kExitOk)
        print(stderr, u"The mail password is removed from %1.\n"_s.arg(settings->fileName()));
    return status;
}

} // namespace orv::cli
