// Drives the log from a separate process, for the tests that need one:
//     orv_logappender [LIMITS] SETPATH TAG COUNT
//         appends COUNT records to the set's log; each is an empty line, "BEGIN TAG n",
//         three body lines and "END TAG n"
//     orv_logappender [LIMITS] --purge LOGPATH LIMIT TARGET
//         purges the log without asking
// LIMITS: "--fsize BYTES" caps the size of any file the process writes (RLIMIT_FSIZE), as
// a full disk would: writes past it come back short, then fail. With "--fsize-kills" as
// well, a write at the cap kills the process (SIGXFSZ), as kill -9 would at that moment.
#include "logprompts.h"
#include "recordingprompter.h"
#include "runlog.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.size() >= 2 && args.at(0) == u"--fsize") {
        const rlim_t bytes = args.at(1).toULongLong();
        args.remove(0, 2);
        const bool kills = !args.isEmpty() && args.at(0) == u"--fsize-kills";
        if (kills)
            args.removeFirst();
        const struct rlimit noCore
        {
            0, 0
        };
        const struct rlimit cap
        {
            bytes, bytes
        };
        if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &cap) != 0)
            return 3;
        std::signal(SIGXFSZ, kills ? SIG_DFL : SIG_IGN);
    }

    if (args.size() == 4 && args.at(0) == u"--purge") {
        orv::test::RecordingPrompter prompter;
        const orv::PurgeOutcome outcome = orv::PurgeTextFile(
            args.at(1), args.at(2).toLongLong(), args.at(3).toLongLong(), prompter, false);
        for (const QString &text : prompter.texts())
            std::fprintf(stderr, "%s\n", qPrintable(text));
        return outcome == orv::PurgeOutcome::Purged ? 0 : 1;
    }
    if (args.size() != 3)
        return 2;
    const QString tag = args.at(1);
    const int count = args.at(2).toInt();
    for (int n = 0; n < count; ++n) {
        const QString id = tag + u' ' + QString::number(n);
        QString record = QStringLiteral("\r\nBEGIN ") + id;
        for (int line = 0; line < 3; ++line)
            record += QStringLiteral("\r\nbody ") + id + QStringLiteral(" ") + QString(40, u'x');
        record += QStringLiteral("\r\nEND ") + id;
        const orv::LogResult result = orv::LogMsg(args.at(0), record);
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(orv::logPrompt(*result.failure).text));
            return 1;
        }
    }
    return 0;
}
