// orvanta-run SET.ovs: runs every item of a set with the real runtime, exactly as the
// program's Run Set does, and appends the same record to the set's log.
#include "appsettings.h"
#include "commands.h"
#include "destinations.h"
#include "failedresults.h"
#include "groupmail.h"
#include "hostprogress.h"
#include "jsonresults.h"
#include "loadedruntime.h"
#include "logprompts.h"
#include "logpurgehook.h"
#include "reportitem.h"
#include "reportset.h"
#include "runengine.h"
#include "runlog.h"
#include "runtimeaccess.h"
#include "runview.h"
#include "setformat.h"
#include "settingsprompts.h"
#include "stopsignals.h"
#include "streamprompter.h"
#ifdef ORVANTA_HAVE_MAIL
#include "mailbody.h"
#include "mailer.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

// Item lines to stdout (what the log receives), progress to stderr when it is a terminal.
class ConsoleRunView final : public RunView
{
public:
    // `places`: where in the set the items that run are, in their order (empty: all run).
    ConsoleRunView(JsonResults *json, bool itemLines, const QList<int> &places)
        : m_progress(::isatty(STDERR_FILENO) == 1), m_json(json), m_itemLines(itemLines),
          m_places(places)
    {
    }

    void itemStarting(int index, int count) override { m_index = index, m_count = count; }

    void WriteStatus(const QString &text) override
    {
        if (m_progress && !text.isEmpty())
            print(stderr, u"[%1/%2] "_s.arg(m_index + 1).arg(m_count) + text + u'\n');
    }

    void itemRetrying(int /*index*/, const RunOutcome &failedTry, const QString &note) override
    {
        if (m_itemLines)
            print(stdout,
                  failedTry.logLine + u"\n!! "_s + failedTry.errorText + u'\n' + note + u'\n');
    }

    void itemFinished(int index, const ReportItem &item, const RunOutcome &outcome) override
    {
        // The item's place in the set, so that the results name it as the set does.
        if (m_json)
            m_json->item(m_places.value(index, index), item, outcome);
        noteFiles(index, item, outcome);
        if (!outcome.itemFailed()) {
            collectOutput(item, outcome);
            deliveries += groupDeliveries(m_places.value(index, index) + 1, item.Description,
                                          outcome.writtenFiles);
        }
        // A try whose wait was cancelled was printed before the wait.
        if (!m_itemLines || outcome.lineLogged)
            return;
        QString lines = outcome.logLine + u'\n';
        if (!outcome.errorText.isEmpty())
            lines += u"!! "_s + outcome.errorText + u'\n';
        print(stdout, lines);
    }

    // The files that items which ran well wrote, for the mail.
    QStringList outputs;
    // Outputs that cannot be attached because nobody can tell which file was written.
    QStringList unknownOutputs;
    // What the run learned of its files: the data sources the runtime used and the files
    // the items wrote. The results file may replace none of them.
    QList<engine::ReportInput> runFiles;
    // The files of outputs split by group that go to their groups' own addresses.
    QList<GroupDelivery> deliveries;

private:
    void noteFiles(int index, const ReportItem &item, const RunOutcome &outcome)
    {
        const QString number = QString::number(index + 1);
        if (outcome.outputFile && !outcome.outputFile->isEmpty())
            runFiles.append({*outcome.outputFile, u"the output of item "_s + number});
        for (const WrittenFile &file : outcome.writtenFiles)
            runFiles.append({file.path, u"the output of item "_s + number});
        const QString source = outcome.dataSource.trimmed();
        if (source.isEmpty())
            return;
        // A database file's name is relative to its library's folder; a DSN or a URI names
        // no file there, and is passed over by the guard.
        const QFileInfo library(item.RI_LIBRARY.trimmed());
        for (const QString &path : {QDir(library.absolutePath()).absoluteFilePath(source),
                                    QFileInfo(source).absoluteFilePath()})
            runFiles.append({path, u"the data source of item "_s + number});
    }

    void collectOutput(const ReportItem &item, const RunOutcome &outcome)
    {
        if (!writesOutputFile(item.RI_PRINTER))
            return;
        // An output split by group: the files that go to their groups' own addresses stay
        // out of the run's mail.
        if (!outcome.writtenFiles.isEmpty() && outcome.writtenFiles.first().split) {
            for (const WrittenFile &file : outcome.writtenFiles) {
                if (!file.hasMail && QFileInfo(file.path).isFile())
                    outputs.append(file.path);
            }
            return;
        }
        if (outcome.outputFile) {
            // Exactly the file the runtime wrote.
            if (!outcome.outputFile->isEmpty() && QFileInfo(*outcome.outputFile).isFile())
                outputs.append(*outcome.outputFile);
            return;
        }
        // A runtime that cannot tell: a name without placeholders is the file; a name with
        // them is filled in by the runtime, and no guess is made which file that was.
        const QString name = item.RI_OUTFILE.trimmed();
        if (name.isEmpty())
            return;
        if (name.contains(u'{'))
            unknownOutputs.append(name);
        else if (QFileInfo(name).isFile())
            outputs.append(QFileInfo(name).absoluteFilePath());
    }

    bool m_progress;
    JsonResults *m_json;
    bool m_itemLines;
    QList<int> m_places;
    int m_index = 0;
    int m_count = 0;
};

// The files of a set that the results may not replace: the set, its log, and what its items
// read (their libraries, and their data sources where the set names a file).
QList<engine::ReportInput> setInputs(ReportSet &set, const QString &setPath)
{
    QList<engine::ReportInput> inputs;
    for (const ProtectedFile &file : RunEngine::protectedFiles(setPath))
        inputs.append({file.path, file.what});
    for (int i = 0; i < set.ItemCount; ++i) {
        const ReportItem &item = set.item(i);
        const QString number = QString::number(i + 1);
        const QString library = item.RI_LIBRARY.trimmed();
        if (library.isEmpty())
            continue;
        // The runtime adds ".toml" to a name without a suffix.
        const QString what = u"the report library of item "_s + number;
        inputs.append({QFileInfo(library).absoluteFilePath(), what});
        inputs.append({QFileInfo(library + u".toml"_s).absoluteFilePath(), what});
        const QString source = item.DataSource.trimmed();
        if (!source.isEmpty()) {
            const QString folder = QFileInfo(library).absolutePath();
            inputs.append(
                {QDir(folder).absoluteFilePath(source), u"the data source of item "_s + number});
            inputs.append(
                {QFileInfo(source).absoluteFilePath(), u"the data source of item "_s + number});
        }
    }
    return inputs;
}

#ifdef ORVANTA_HAVE_MAIL
// The mail after a run: the record as its text, the files that the items which ran well
// wrote attached while they fit the limit, the others named.
MailMessage runMail(const QStringList &to, const QString &setPath,
                    const RunEngine::SetRunSummary &summary, bool ok, const ConsoleRunView &view,
                    qint64 attachLimit)
{
    MailMessage message;
    message.to = to;
    message.subject = u"Orvanta: %1 %2 (%3 of %4 reports)"_s.arg(
        QFileInfo(setPath).fileName(), ok ? u"ran"_s : u"had errors"_s,
        QString::number(summary.started), QString::number(summary.count));
    QString body = summary.record;
    while (body.startsWith(u"\r\n"_s))
        body.remove(0, 2);
    body += u"\r\n"_s;
    qint64 attached = 0;
    QStringList listed;
    for (const QString &file : view.outputs) {
        const qint64 size = QFileInfo(file).size();
        if (attached + size <= attachLimit) {
            message.attachments.append(file);
            attached += size;
        } else {
            listed.append(u"  "_s + file + u" ("_s + QString::number(size) + u" bytes)"_s);
        }
    }
    if (!listed.isEmpty())
        body += u"\r\nNot attached (over the size limit of the mail):\r\n"_s +
                listed.join(u"\r\n"_s) + u"\r\n"_s;
    if (!view.unknownOutputs.isEmpty())
        body += u"\r\nNot attached (the runtime does not tell which file it wrote):\r\n  "_s +
                view.unknownOutputs.join(u"\r\n  "_s) + u"\r\n"_s;
    body += groupMailRecord(QFileInfo(setPath).fileName(), view.deliveries, true);
    message.body = body;
    return message;
}

// Each address of the report's data gets one message with its groups' files; an address
// that is empty or no plain address gets none, and the delivery says why.
void sendGroupMail(const MailSettings &settings, const QString &setPath,
                   QList<GroupDelivery> &deliveries)
{
    QStringList addresses;
    for (const GroupDelivery &d : deliveries) {
        if (d.refusal.isEmpty() && !addresses.contains(d.file.mailTo, Qt::CaseInsensitive))
            addresses.append(d.file.mailTo);
    }
    for (const QString &address : std::as_const(addresses)) {
        MailMessage message;
        message.to = {address};
        QList<GroupDelivery *> sending;
        qint64 attached = 0;
        QString lines;
        for (GroupDelivery &d : deliveries) {
            if (!d.refusal.isEmpty() || d.file.mailTo.compare(address, Qt::CaseInsensitive) != 0)
                continue;
            const qint64 size = QFileInfo(d.file.path).size();
            if (attached + size > settings.attachLimit) {
                d.error = u"the file is over the size limit of the mail"_s;
                continue;
            }
            attached += size;
            message.attachments.append(d.file.path);
            lines += u"  "_s + d.description + u" - "_s + d.file.group + u": "_s +
                     QFileInfo(d.file.path).fileName() + u"\r\n"_s;
            sending.append(&d);
        }
        if (sending.isEmpty())
            continue;
        message.subject = sending.size() == 1
                              ? u"Orvanta: %1 - %2"_s.arg(sending.first()->description,
                                                          sending.first()->file.group)
                              : u"Orvanta: %1 reports"_s.arg(sending.size());
        message.body = u"Reports of the run of "_s + QFileInfo(setPath).fileName() +
                       u", attached:\r\n"_s + lines;
        const QString error = sendMail(settings, message);
        for (GroupDelivery *d : sending) {
            d->sent = error.isEmpty();
            d->error = error;
        }
    }
}

// The --mail-body file before the record: as the page with its text as the alternative, or
// as text. One that cannot be used is named in the text instead; the mail still goes.
void withBody(MailMessage &message, const QString &file, qint64 limit)
{
    if (file.isEmpty())
        return;
    const MailBody body = readMailBody(file, limit);
    if (!body.error.isEmpty()) {
        message.body = body.error + u"\r\n\r\n"_s + message.body;
        return;
    }
    message.body = body.text + u"\r\n\r\n-- \r\n"_s + message.body;
    message.htmlBody = body.html;
}
#endif

std::atomic<RunEngine *> g_engine{nullptr};

// Ctrl+C, SIGTERM and SIGHUP ask for the same cancel as the program's Cancel button: no
// further item starts, and the record says so (StopSignals also ends the running report).
void cancelRun()
{
    if (RunEngine *engine = g_engine.load())
        engine->requestCancel();
}

} // namespace

namespace {
// When the running report's count was last drawn, in its run's milliseconds; 0: not yet.
long long g_lastStatusMs = 0;

// The running report's row count on a terminal: one line redrawn at most every 250 ms, and
// ended once the report's run is over. Handed to the runtime once it is loaded.
void printRunProgress(const char *report, long long rows, long long elapsedMs)
{
    if (rows < 0) {
        if (g_lastStatusMs && isatty(STDERR_FILENO))
            std::fprintf(stderr, "\n");
        g_lastStatusMs = 0;
        return;
    }
    if (elapsedMs - g_lastStatusMs >= 250 && isatty(STDERR_FILENO)) {
        g_lastStatusMs = elapsedMs;
        std::fprintf(stderr, "\r%s: %lld rows", report, rows);
        std::fflush(stderr);
    }
}
static_assert(std::is_same_v<decltype(&printRunProgress), OrvRunProgress>);
} // namespace

bool startRunner(AppSettings &settings, LoadedRuntime &runtime, Prompter &prompter)
{
    const std::unique_ptr<QSettings> store = AppSettings::openStore();
    loadSettings(settings, *store, prompter);
    if (!runtime.load()) {
        prompter.inform(runtimeUnreachableMessage(), PromptIcon::Critical);
        print(stderr, runtime.errorString() + u'\n');
        return false;
    }
    // An older runtime has no setProgressCallback: it runs the same, without a count.
    runtime.setProgressCallback(&printRunProgress);
    runtime.initRuntimeInstance();
    return true;
}

namespace {

struct RunArguments
{
    QString set;
    QString jsonTarget; // "-": stdout; empty: no results file
    QString mailTo;
    QString mailOn = u"always"_s;
    QString mailBody; // a page or text file for the message's body
    int retries = 0;
    int retryWait = 30; // seconds
    QString onlyFailed; // earlier --json results whose failed items alone run
};

// A whole number within [low, high] for `option`, or nullopt (the reason said on stderr).
std::optional<int> boundedNumber(const QString &option, const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= low && value <= high)
        return value;
    print(stderr, u"orvanta-run: %1 takes a whole number from %2 to %3.\n"_s.arg(
                      option, QString::number(low), QString::number(high)));
    return std::nullopt;
}

// The retry options' bounds: a night's run is not held up for more than days.
constexpr int kMaxRetries = 100;
constexpr int kMaxRetryWait = 3600;

// The command line of a run; nullopt (the reason said on stderr) when it is not one.
std::optional<RunArguments> parseRunArguments(const QStringList &arguments)
{
    RunArguments run;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == u"--json"_s && i + 1 < arguments.size()) {
            run.jsonTarget = arguments.at(++i);
        } else if (a == u"--mail-to"_s && i + 1 < arguments.size()) {
            run.mailTo = arguments.at(++i);
        } else if (a == u"--mail-on"_s && i + 1 < arguments.size()) {
            run.mailOn = arguments.at(++i);
        } else if (a == u"--mail-body"_s && i + 1 < arguments.size()) {
            run.mailBody = arguments.at(++i);
        } else if (a == u"--only-failed"_s && i + 1 < arguments.size()) {
            run.onlyFailed = arguments.at(++i);
        } else if ((a == u"--retry"_s || a == u"--retry-wait"_s) && i + 1 < arguments.size()) {
            const bool wait = a == u"--retry-wait"_s;
            const std::optional<int> value =
                boundedNumber(a, arguments.at(++i), 0, wait ? kMaxRetryWait : kMaxRetries);
            if (!value)
                return std::nullopt;
            (wait ? run.retryWait : run.retries) = *value;
        } else if (run.set.isEmpty() && !a.startsWith(u'-')) {
            run.set = a;
        } else {
            run.set.clear();
            break;
        }
    }
    if (run.set.isEmpty()) {
        print(stderr, u"orvanta-run: give exactly one set file to run (see --help).\n"_s);
        return std::nullopt;
    }
    if (!run.mailBody.isEmpty() && run.mailTo.isEmpty()) {
        print(stderr, u"orvanta-run: --mail-body needs --mail-to.\n"_s);
        return std::nullopt;
    }
    if (run.mailOn != u"always"_s && run.mailOn != u"failure"_s) {
        print(stderr, u"orvanta-run: --mail-on takes always or failure.\n"_s);
        return std::nullopt;
    }
    return run;
}

// Where and how the results are mailed; no recipients when nothing is mailed.
struct MailPlan
{
#ifdef ORVANTA_HAVE_MAIL
    MailSettings settings;
#endif
    QStringList recipients;
    QString bodyFile;
    bool onFailureOnly = false;
};

// Checked before anything runs: a run whose results cannot be sent is better not started
// unnoticed. False with the reason said on stderr.
bool planMail(const RunArguments &run, MailPlan *plan)
{
    if (run.mailTo.isEmpty())
        return true;
#ifdef ORVANTA_HAVE_MAIL
    QString error;
    plan->recipients = parseRecipients(run.mailTo, &error);
    plan->onFailureOnly = run.mailOn == u"failure"_s;
    plan->bodyFile = run.mailBody;
    if (error.isEmpty()) {
        const std::unique_ptr<QSettings> store = AppSettings::openStore();
        plan->settings = readMailSettings(*store, &error);
    }
    if (error.isEmpty())
        mailAvailable(&error);
    if (!error.isEmpty()) {
        print(stderr, u"orvanta-run: "_s + error + u'\n');
        return false;
    }
    return true;
#else
    Q_UNUSED(plan);
    print(stderr, u"orvanta-run: this build cannot send mail (built without libcurl).\n"_s);
    return false;
#endif
}

// Mails the results when the plan asks for it; a failure is said on stderr and in the log.
MailReport mailResults(const MailPlan &plan, const QString &path,
                       const RunEngine::SetRunSummary &summary, ConsoleRunView &view, int *exitCode)
{
    MailReport mailed;
#ifdef ORVANTA_HAVE_MAIL
    if (plan.recipients.isEmpty())
        return mailed;
    // The groups' own files go whatever --mail-on says: they are the run's product.
    sendGroupMail(plan.settings, path, view.deliveries);
    for (const GroupDelivery &d : std::as_const(view.deliveries)) {
        if (d.sent)
            continue;
        print(stderr, u"orvanta-run: item %1, group \"%2\": %3 not sent: %4\n"_s.arg(
                          QString::number(d.item), d.file.group, d.file.path, d.error));
        *exitCode = kExitItemFailed;
    }
    if (plan.onFailureOnly && *exitCode == kExitOk)
        return mailed;
    MailMessage message = runMail(plan.recipients, path, summary, *exitCode == kExitOk, view,
                                  plan.settings.attachLimit);
    withBody(message, plan.bodyFile, plan.settings.attachLimit);
    mailed = {true, plan.recipients, sendMail(plan.settings, message)};
    if (!mailed.error.isEmpty()) {
        print(stderr, u"orvanta-run: "_s + mailed.error + u'\n');
        *exitCode = kExitItemFailed;
        // The record is in the log already; the failure follows it, naming the set
        // (another run's record may have come in between).
        const LogResult logged =
            LogMsg(path, u"\r\nMail for "_s + path + u"\r\n!! "_s + mailed.error);
        if (!logged.ok())
            print(stderr, u"orvanta-run: "_s + logPrompt(*logged.failure).text + u'\n');
    }
#else
    Q_UNUSED(plan);
    Q_UNUSED(path);
    Q_UNUSED(summary);
    Q_UNUSED(view);
    Q_UNUSED(exitCode);
#endif
    return mailed;
}

// Runs the opened set; the exit status.
int runOpenedSet(ReportSet &set, const QString &path, RuntimeAccess &access, Prompter &prompter,
                 AppSettings &settings, const RunArguments &run, JsonResults &json,
                 const MailPlan &mail, const QList<int> &only)
{
    // With the results on stdout, the item lines stay out of their way (the log has them).
    ConsoleRunView view(run.jsonTarget.isEmpty() ? nullptr : &json, run.jsonTarget != u"-"_s, only);
    RunEngine engine(access, prompter, view, settings);
    engine.setOfferLogViewer(false);
    engine.setRetryPolicy({run.retries, run.retryWait});
    engine.setOnlyItems(only);
    g_engine.store(&engine);
    RunEngine::SetRunSummary summary;
    {
        // The running report ends as a cancel ("C"), so that the record is written
        // before systemd's stop timeout runs out.
        const StopSignals stop(cancelRun, [&access] {
            if (access.runningReportHandle() != 0)
                access.EndRuntimeReport(access.runningReportHandle());
        });
        summary = engine.RunReportSet(set);
    }
    g_engine.store(nullptr);
    if (summary.canceled)
        print(stdout, u"!! Set canceled.\n"_s);
    int exitCode =
        summary.failed || summary.canceled || summary.logFailed ? kExitItemFailed : kExitOk;
    const MailReport mailed = mailResults(mail, path, summary, view, &exitCode);
    // Where each group's file went, after the set's record (naming the set: another run's
    // record may have come in between).
    if (const QString lines = groupMailRecord(path, view.deliveries, !mail.recipients.isEmpty());
        !lines.isEmpty()) {
        const LogResult logged = LogMsg(path, lines);
        if (!logged.ok())
            print(stderr, u"orvanta-run: "_s + logPrompt(*logged.failure).text + u'\n');
    }
    if (!run.jsonTarget.isEmpty()) {
        json.summary(path, summary, mailed, groupMailJson(view.deliveries), exitCode);
        QString error;
        if (!json.commit(view.runFiles, &error)) {
            print(stderr, u"orvanta-run: cannot write the results to %1: %2\n"_s.arg(run.jsonTarget,
                                                                                     error));
            exitCode = kExitItemFailed;
        }
    }
    return exitCode;
}

} // namespace

int runSetCommand(const QStringList &arguments)
{
    const std::optional<RunArguments> run = parseRunArguments(arguments);
    MailPlan mail;
    if (!run || !planMail(*run, &mail))
        return kExitCannotOpen;
    StreamPrompter prompter(stderr);

    AppSettings settings;
    LoadedRuntime runtime;
    if (!startRunner(settings, runtime, prompter))
        return kExitCannotOpen;
    RuntimeAccess access(runtime);

    ReportSet set(settings, prompter);
    // The user turned the purge on; nobody is there to confirm it.
    attachLogPurge(set, false);
    const QString path = QFileInfo(run->set).absoluteFilePath();
    const bool opened = set.OpenReportSet(path, QFileInfo(path).fileName()).outcome ==
                        ReportSet::OpenOutcome::Opened;
    int exitCode = kExitCannotOpen;
    // Read whole before anything is written: the results may be the --json target too.
    FailedItems only;
    if (opened && !run->onlyFailed.isEmpty()) {
        only = readFailedItems(run->onlyFailed, set, path);
        if (!only.error.isEmpty() || only.places.isEmpty()) {
            print(stderr, only.error.isEmpty()
                              ? u"orvanta-run: no item failed in %1; nothing to run.\n"_s.arg(
                                    run->onlyFailed)
                              : u"orvanta-run: --only-failed: "_s + only.error + u'\n');
            set.SetFile.close();
            runtime.endRuntimeInstance();
            return only.error.isEmpty() ? kExitOk : kExitCannotOpen;
        }
    }
    JsonResults json;
    // The results file is checked once the set is open, against the files the set names:
    // nothing is written before, so a set that cannot be opened leaves it as it was.
    if (opened && !run->jsonTarget.isEmpty()) {
        QString error;
        if (!json.open(run->jsonTarget, setInputs(set, path), &error)) {
            print(stderr, u"orvanta-run: cannot write the results to %1: %2\n"_s.arg(
                              run->jsonTarget, error));
            set.SetFile.close();
            runtime.endRuntimeInstance();
            return kExitCannotOpen;
        }
    }
    if (opened)
        exitCode =
            runOpenedSet(set, path, access, prompter, settings, *run, json, mail, only.places);
    set.SetFile.close();
    if (access.CurrentReportHandle() != 0)
        access.EndRuntimeReport(access.CurrentReportHandle());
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
           "                                   or the file named by ORVANTA_RUNTIME. Ctrl+C,\n"
           "                                   SIGTERM and SIGHUP cancel the run: the running\n"
           "                                   report ends, no other starts, and the record\n"
           "                                   is written. Exit status 0 all\n"
           "                                   items succeeded; 1 an item failed, the run was\n"
           "                                   cancelled or the log could not be written; 2 the\n"
           "                                   set could not be opened or the runtime could\n"
           "                                   not be loaded. Progress on stderr when it is a\n"
           "                                   terminal.\n"
           "  orvanta-run SET.ovs --json FILE  also write the results as JSON lines to FILE\n"
           "                                   (\"-\": stdout, instead of the item lines): one\n"
           "                                   object per item (index, description, library,\n"
           "                                   report, destination, outputFile, writtenFile,\n"
           "                                   started, ended, seconds, ok, errorCode,\n"
           "                                   errorText, dataSource, tries), then\n"
           "                                   {\"summary\": {set, items, run, failed,\n"
           "                                   canceled, logWritten, mail, exitStatus}}.\n"
           "                                   FILE is replaced when the run is over; never\n"
           "                                   when it is a link, no plain file, the set, its\n"
           "                                   log or what an item reads.\n"
           "  orvanta-run SET.ovs --mail-to ADDR[,ADDR...] [--mail-on always|failure]\n"
           "                                   [--mail-body FILE]\n"
           "                                   after the run, mail the record with the files of\n"
           "                                   the items that ran well attached (up to the\n"
           "                                   size limit; larger ones are named). The server\n"
           "                                   comes from the Mail section of the settings:\n"
           "                                   Server, Port, Sender, TLS (none, starttls, ssl),\n"
           "                                   User, AttachLimitMB. A mail that cannot be\n"
           "                                   sent gives exit status 1 and is recorded in\n"
           "                                   the log and the JSON summary.\n"
           "      --mail-body FILE             put FILE in the message's body, before the\n"
           "                                   record: an .html or .htm page (such as an\n"
           "                                   item's HTML output) as HTML with its text as\n"
           "                                   the plain alternative; any other file as\n"
           "                                   text. One that is missing or too large is\n"
           "                                   named in the message instead.\n"
           "  orvanta-run SET.ovs --retry N [--retry-wait SECONDS]\n"
           "                                   try an item again, up to N more times (0-100),\n"
           "                                   SECONDS (0-3600, default 30) after its data\n"
           "                                   source could not be opened or its connection\n"
           "                                   dropped (code D); never after another failure.\n"
           "                                   Each try is logged as an item; the JSON item\n"
           "                                   lists its tries. A stop signal during the wait\n"
           "                                   cancels at once.\n"
           "  orvanta-run SET.ovs --only-failed RESULTS.json\n"
           "                                   run only the items that failed in an earlier\n"
           "                                   --json result of this set (read only). Status 2\n"
           "                                   when it is not a result of this set or the set\n"
           "                                   changed at a failed item's place; 0 when no\n"
           "                                   item failed in it.\n"
           "  An output file name holding {group} writes one file per value of the report's\n"
           "  outermost group, each a whole report of that group's rows; a value is cleaned\n"
           "  as {param:NAME} values are, and values that clean to one name get _2, _3.\n"
           "  When the report names burst_mail (each group's address), --mail-to also\n"
           "  sends each group's file to its own address, one message per address; an\n"
           "  empty or malformed address is reported (stderr, --json groupMail, the log)\n"
           "  and gives exit status 1. --json items list writtenFiles.\n"
           "  An item with destination W writes an Excel workbook when its file ends in\n"
           "  .xlsx, and destination R one HTML page when it ends in .html or .htm.\n"
           "  orvanta-run --set-mail-password [--in-settings]\n"
           "                                   read the mail password from stdin (asked for,\n"
           "                                   without echo, on a terminal) and store it in the\n"
           "                                   session's secret store; without one, or with\n"
           "                                   --in-settings (for cron), scrambled in the Mail\n"
           "                                   section of the settings file, which is made\n"
           "                                   readable by you only. An empty line removes it.\n"_s;
}

} // namespace orv::cli
