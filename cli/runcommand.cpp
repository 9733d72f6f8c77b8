// orvanta-run SET.ovs: runs every item of a set with the real runtime, exactly as the
// program's Run Set does, and appends the same record to the set's log.
#include "commands.h"

#include "appsettings.h"
#include "loadedruntime.h"
#include "logpurgehook.h"
#include "reportitem.h"
#include "reportset.h"
#include "setformat.h"
#include "runengine.h"
#include "runtimeaccess.h"
#include "runview.h"
#include "stopsignals.h"
#include "streamprompter.h"
#ifdef ORVANTA_HAVE_MAIL
#include "mailer.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <atomic>
#include <memory>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

// One JSON object per line for monitoring and wrapper scripts: one per item as it ends,
// then a summary. Written and flushed line by line, so a reader sees each item at once.
class JsonResults final
{
public:
    bool open(const QString &target, QString *error)
    {
        if (target == u"-"_s) {
            m_file.reset(new QFile);
            if (m_file->open(stdout, QIODevice::WriteOnly))
                return true;
        } else {
            m_file.reset(new QFile(target));
            if (m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
                return true;
        }
        *error = m_file->errorString();
        return false;
    }

    void item(int index, const ReportItem &item, const RunOutcome &outcome)
    {
        QJsonObject o;
        o[u"index"_s] = index + 1;
        o[u"description"_s] = item.Description.trimmed();
        o[u"library"_s] = item.RI_LIBRARY;
        o[u"report"_s] = item.RI_REPORT;
        o[u"destination"_s] = QString(QChar(char16_t(item.RI_PRINTER)));
        o[u"outputFile"_s] = item.RI_OUTFILE.trimmed();
        o[u"started"_s] = outcome.started.toString(Qt::ISODate);
        o[u"ended"_s] = outcome.ended.toString(Qt::ISODate);
        o[u"seconds"_s] = double(outcome.started.secsTo(outcome.ended));
        o[u"ok"_s] = !outcome.itemFailed();
        o[u"errorCode"_s] =
            outcome.errorCode > 0 ? QString(QChar(char16_t(outcome.errorCode))) : QString();
        o[u"errorText"_s] = outcome.errorText;
        write(o);
    }

    void summary(const QString &setPath, const RunEngine::SetRunSummary &summary, int exitCode)
    {
        QJsonObject o;
        o[u"set"_s] = setPath;
        o[u"items"_s] = summary.count;
        o[u"run"_s] = summary.started;
        o[u"failed"_s] = summary.failed;
        o[u"canceled"_s] = summary.canceled;
        o[u"logWritten"_s] = !summary.logFailed;
        o[u"exitStatus"_s] = exitCode;
        write(QJsonObject{{u"summary"_s, o}});
    }

private:
    void write(const QJsonObject &object)
    {
        m_file->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        m_file->flush();
    }
    std::unique_ptr<QFile> m_file;
};

// Item lines to stdout (what the log receives), progress to stderr when it is a terminal.
class ConsoleRunView final : public RunView
{
public:
    ConsoleRunView(JsonResults *json, bool itemLines)
        : m_progress(::isatty(STDERR_FILENO) == 1)
        , m_json(json)
        , m_itemLines(itemLines)
    {
    }

    void itemStarting(int index, int count) override { m_index = index, m_count = count; }

    void WriteStatus(const QString &text) override
    {
        if (m_progress && !text.isEmpty())
            print(stderr, u"[%1/%2] "_s.arg(m_index + 1).arg(m_count) + text + u'\n');
    }

    void itemFinished(int index, const ReportItem &item, const RunOutcome &outcome) override
    {
        if (m_json)
            m_json->item(index, item, outcome);
        if (!outcome.itemFailed())
            collectOutput(item, outcome);
        if (!m_itemLines)
            return;
        QString lines = outcome.logLine + u'\n';
        if (!outcome.errorText.isEmpty())
            lines += u"!! "_s + outcome.errorText + u'\n';
        print(stdout, lines);
    }

    // The files that items which ran well wrote, for the mail.
    QStringList outputs;

private:
    void collectOutput(const ReportItem &item, const RunOutcome &outcome)
    {
        if (!WritesOutputFile(item.RI_PRINTER))
            return;
        const QString name = item.RI_OUTFILE.trimmed();
        if (name.isEmpty())
            return;
        if (!name.contains(u'{')) {
            if (QFileInfo(name).isFile())
                outputs.append(QFileInfo(name).absoluteFilePath());
            return;
        }
        // A dated name is filled in by the runtime: the file is the newest one that matches
        // the name's pattern and was written during the item's run.
        const QFileInfo pattern(name);
        QString glob = pattern.fileName();
        static const QRegularExpression placeholder(u"\\{[^}]*\\}"_s);
        glob.replace(placeholder, u"*"_s);
        QFileInfo newest;
        const QFileInfoList candidates =
            pattern.absoluteDir().entryInfoList({glob}, QDir::Files, QDir::Time);
        for (const QFileInfo &candidate : candidates) {
            if (candidate.lastModified() >= outcome.started.addSecs(-1)) {
                newest = candidate;
                break;
            }
        }
        if (newest.exists())
            outputs.append(newest.absoluteFilePath());
    }

    bool m_progress;
    JsonResults *m_json;
    bool m_itemLines;
    int m_index = 0;
    int m_count = 0;
};

std::atomic<RunEngine *> g_engine{nullptr};

// Ctrl+C, SIGTERM and SIGHUP ask for the same cancel as the program's Cancel button: no
// further item starts, and the record says so (StopSignals also ends the running report).
void cancelRun()
{
    if (RunEngine *engine = g_engine.load())
        engine->requestCancel();
}

} // namespace

bool startRunner(AppSettings &settings, LoadedRuntime &runtime, Prompter &prompter)
{
    const std::unique_ptr<QSettings> store = AppSettings::openStore();
    settings.load(*store, prompter);
    if (!runtime.load()) {
        prompter.inform(RuntimeUnreachableMessage(), PromptIcon::Critical);
        print(stderr, runtime.errorString() + u'\n');
        return false;
    }
    runtime.initRuntimeInstance();
    return true;
}

int runSetCommand(const QStringList &arguments)
{
    QString setArgument;
    QString jsonTarget;
    QString mailTo;
    QString mailOn = u"always"_s;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == u"--json"_s && i + 1 < arguments.size()) {
            jsonTarget = arguments.at(++i);
        } else if (a == u"--mail-to"_s && i + 1 < arguments.size()) {
            mailTo = arguments.at(++i);
        } else if (a == u"--mail-on"_s && i + 1 < arguments.size()) {
            mailOn = arguments.at(++i);
        } else if (setArgument.isEmpty() && !a.startsWith(u'-')) {
            setArgument = a;
        } else {
            setArgument.clear();
            break;
        }
    }
    if (setArgument.isEmpty()) {
        print(stderr, u"orvanta-run: give exactly one set file to run (see --help).\n"_s);
        return kExitCannotOpen;
    }
    if (mailOn != u"always"_s && mailOn != u"failure"_s) {
        print(stderr, u"orvanta-run: --mail-on takes always or failure.\n"_s);
        return kExitCannotOpen;
    }
#ifdef ORVANTA_HAVE_MAIL
    MailSettings mail;
    QStringList recipients;
    if (!mailTo.isEmpty()) {
        // Checked before anything runs: a run whose results cannot be sent is better not
        // started unnoticed.
        QString error;
        recipients = parseRecipients(mailTo, &error);
        if (error.isEmpty()) {
            const std::unique_ptr<QSettings> store = AppSettings::openStore();
            mail = readMailSettings(*store, &error);
        }
        if (error.isEmpty())
            mailAvailable(&error);
        if (!error.isEmpty()) {
            print(stderr, u"orvanta-run: "_s + error + u'\n');
            return kExitCannotOpen;
        }
    }
#else
    if (!mailTo.isEmpty()) {
        print(stderr, u"orvanta-run: this build cannot send mail (built without libcurl).\n"_s);
        return kExitCannotOpen;
    }
#endif
    JsonResults json;
    if (!jsonTarget.isEmpty()) {
        QString error;
        if (!json.open(jsonTarget, &error)) {
            print(stderr, u"orvanta-run: cannot write %1: %2\n"_s.arg(jsonTarget, error));
            return kExitCannotOpen;
        }
    }
    StreamPrompter prompter(stderr);

    AppSettings settings;
    LoadedRuntime runtime;
    if (!startRunner(settings, runtime, prompter))
        return kExitCannotOpen;
    RuntimeAccess access(runtime);

    ReportSet set(settings, prompter);
    // The user turned the purge on; nobody is there to confirm it.
    AttachLogPurge(set, false);
    const QString path = QFileInfo(setArgument).absoluteFilePath();
    set.OpenReportSet(path, QFileInfo(path).fileName());
    int exitCode = kExitCannotOpen;
    if (set.lastOpenOutcome() == ReportSet::OpenOutcome::Opened) {
        // With the results on stdout, the item lines stay out of their way (the log has them).
        ConsoleRunView view(jsonTarget.isEmpty() ? nullptr : &json, jsonTarget != u"-"_s);
        RunEngine engine(access, prompter, view, settings);
        engine.setOfferLogViewer(false);
        g_engine.store(&engine);
        RunEngine::SetRunSummary summary;
        {
            // The running report ends as a cancel ("C"), so that the record is written
            // before systemd's stop timeout runs out.
            const StopSignals stop(cancelRun, [&access] {
                if (access.RunningReportHandle != 0)
                    access.EndRuntimeReport(access.RunningReportHandle);
            });
            summary = engine.RunReportSet(set);
        }
        g_engine.store(nullptr);
        if (summary.canceled)
            print(stdout, u"!! Set canceled.\n"_s);
        exitCode = summary.failed || summary.canceled || summary.logFailed ? kExitItemFailed
                                                                          : kExitOk;
        if (!jsonTarget.isEmpty())
            json.summary(path, summary, exitCode);
#ifdef ORVANTA_HAVE_MAIL
        if (!recipients.isEmpty() && (mailOn == u"always"_s || exitCode != kExitOk)) {
            MailMessage message;
            message.to = recipients;
            const bool ok = exitCode == kExitOk;
            message.subject = u"Orvanta: %1 %2 (%3 of %4 reports)"_s.arg(
                QFileInfo(path).fileName(), ok ? u"ran"_s : u"had errors"_s,
                QString::number(summary.started), QString::number(summary.count));
            QString body = summary.record;
            while (body.startsWith(u"\r\n"_s))
                body.remove(0, 2);
            body += u"\r\n"_s;
            // Attached while they fit the limit; the others are named.
            qint64 attached = 0;
            QStringList listed;
            for (const QString &file : std::as_const(view.outputs)) {
                const qint64 size = QFileInfo(file).size();
                if (attached + size <= mail.attachLimit) {
                    message.attachments.append(file);
                    attached += size;
                } else {
                    listed.append(u"  "_s + file + u" ("_s + QString::number(size) + u" bytes)"_s);
                }
            }
            if (!listed.isEmpty())
                body += u"\r\nNot attached (over the size limit of the mail):\r\n"_s
                        + listed.join(u"\r\n"_s) + u"\r\n"_s;
            message.body = body;
            const QString error = sendMail(mail, message);
            if (!error.isEmpty()) {
                print(stderr, u"orvanta-run: "_s + error + u'\n');
                exitCode = kExitItemFailed;
            }
        }
#endif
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
           "                                   object per item as it ends (index, description,\n"
           "                                   library, report, destination, outputFile,\n"
           "                                   started, ended, seconds, ok, errorCode,\n"
           "                                   errorText), then {\"summary\": {set, items, run,\n"
           "                                   failed, canceled, logWritten, exitStatus}}.\n"
           "  orvanta-run SET.ovs --mail-to ADDR[,ADDR...] [--mail-on always|failure]\n"
           "                                   after the run, mail the record with the files of\n"
           "                                   the items that ran well attached (up to the\n"
           "                                   size limit; larger ones are named). The server\n"
           "                                   comes from the Mail section of the settings:\n"
           "                                   Server, Port, Sender, TLS (none, starttls, ssl),\n"
           "                                   User, AttachLimitMB. A mail that cannot be\n"
           "                                   sent gives exit status 1.\n"
           "  orvanta-run --set-mail-password [--in-settings]\n"
           "                                   read the mail password from stdin (asked for,\n"
           "                                   without echo, on a terminal) and store it in the\n"
           "                                   session's secret store; without one, or with\n"
           "                                   --in-settings (for cron), scrambled in the Mail\n"
           "                                   section of the settings file, which is made\n"
           "                                   readable by you only. An empty line removes it.\n"_s;
}

} // namespace orv::cli
