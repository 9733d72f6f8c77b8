// orvanta-run SET.ovs: runs every item of a set with the real runtime, exactly as the
// program's Run Set does, and appends the same record to the set's log.
#include "commands.h"

#include "appsettings.h"
#include "loadedruntime.h"
#include "logpurgehook.h"
#include "reportset.h"
#include "runengine.h"
#include "runtimeaccess.h"
#include "runview.h"
#include "streamprompter.h"

#include <QFileInfo>
#include <QSettings>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Item lines to stdout (what the log receives), progress to stderr when it is a terminal.
class ConsoleRunView final : public RunView
{
public:
    ConsoleRunView()
        : m_progress(::isatty(STDERR_FILENO) == 1)
    {
    }

    void itemStarting(int index, int count) override { m_index = index, m_count = count; }

    void WriteStatus(const QString &text) override
    {
        if (m_progress && !text.isEmpty())
            print(stderr, u"[%1/%2] "_s.arg(m_index + 1).arg(m_count) + text + u'\n');
    }

    void itemFinished(int, const RunOutcome &outcome) override
    {
        QString lines = outcome.logLine + u'\n';
        if (!outcome.errorText.isEmpty())
            lines += u"!! "_s + outcome.errorText + u'\n';
        print(stdout, lines);
    }

private:
    bool m_progress;
    int m_index = 0;
    int m_count = 0;
};

RunEngine *g_engine = nullptr;

// Ctrl+C asks for the same cancel as the program's Cancel button: the run stops before
// its next item and the record says so. A second Ctrl+C ends the program at once.
extern "C" void cancelOnInterrupt(int)
{
    if (g_engine)
        g_engine->requestCancel();
}

} // namespace

int runSetCommand(const QStringList &arguments)
{
    if (arguments.size() != 1 || arguments.at(0).startsWith(u'-')) {
        print(stderr, u"orvanta-run: give exactly one set file to run (see --help).\n"_s);
        return kExitCannotOpen;
    }
    StreamPrompter prompter(stderr);

    AppSettings settings;
    // Read only: the runner never writes the user's settings back.
    const std::unique_ptr<QSettings> store = AppSettings::openStore();
    settings.load(*store, prompter);

    LoadedRuntime runtime;
    if (!runtime.load()) {
        prompter.inform(RuntimeUnreachableMessage(), PromptIcon::Critical);
        print(stderr, runtime.errorString() + u'\n');
        return kExitCannotOpen;
    }
    runtime.initRuntimeInstance();
    RuntimeAccess access(runtime);

    ReportSet set(settings, prompter);
    // The user turned the purge on; nobody is there to confirm it.
    AttachLogPurge(set, false);
    const QString path = QFileInfo(arguments.at(0)).absoluteFilePath();
    set.OpenReportSet(path, QFileInfo(path).fileName());
    int exitCode = kExitCannotOpen;
    if (set.lastOpenOutcome() == ReportSet::OpenOutcome::Opened) {
        ConsoleRunView view;
        RunEngine engine(access, prompter, view, settings);
        engine.setOfferLogViewer(false);
        g_engine = &engine;
        struct sigaction action{};
        action.sa_handler = cancelOnInterrupt;
        action.sa_flags = SA_RESETHAND;
        struct sigaction previous{};
        ::sigaction(SIGINT, &action, &previous);

        const RunEngine::SetRunSummary summary = engine.RunReportSet(set);

        ::sigaction(SIGINT, &previous, nullptr);
        g_engine = nullptr;
        if (summary.canceled)
            print(stdout, u"!! Set canceled.\n"_s);
        exitCode = summary.failed || summary.canceled || summary.logFailed ? kExitItemFailed
                                                                          : kExitOk;
    }
    set.SetFile.close();
    if (access.CurrentReportHandle != 0)
        access.EndRuntimeReport(access.CurrentReportHandle);
    runtime.endRuntimeInstance();
    return exitCode;
}

QString runSetHelp()
{
    return u"  orvanta-run SET.ovs              run every item of the set, as Run Set does:\n"
           "                                   one line per item on stdout (the line the log\n"
           "                                   receives, and a \"!! \" line after a failure);\n"
           "                                   the record is appended to the set's log (its\n"
           "                                   name with .log), which is purged first when\n"
           "                                   AutoPurgeLog is on. The runtime is libttrpt.so\n"
           "                                   beside the program, ../lib/orvanta/libttrpt.so,\n"
           "                                   or the file named by ORVANTA_RUNTIME. Ctrl+C\n"
           "                                   cancels before the next item. Exit status 0 all\n"
           "                                   items succeeded; 1 an item failed, the run was\n"
           "                                   cancelled or the log could not be written; 2 the\n"
           "                                   set could not be opened or the runtime could\n"
           "                                   not be loaded. Progress on stderr when it is a\n"
           "                                   terminal.\n"_s;
}

} // namespace orv::cli
