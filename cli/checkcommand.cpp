// orvanta-run --check SET.ovs: each item goes the way its run would go, through the same
// runtime and the same item steps, until the report's statement is prepared, and stops
// there. Nothing is fetched or written, no log record is made, nothing is asked.
#include "appsettings.h"
#include "commands.h"
#include "connectiontext.h"
#include "loadedruntime.h"
#include "reportitem.h"
#include "reportset.h"
#include "runengine.h"
#include "runtimeaccess.h"
#include "runview.h"
#include "streamprompter.h"

#include <QFileInfo>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

// An item's own messages are on its line; nobody is there to read a message box.
class QuietPrompter final : public Prompter
{
public:
    PromptAnswer ask(const Prompt &prompt) override { return prompt.defaultAnswer; }
    // Every set file event is a message with only an OK button.
    PromptAnswer tell(const SetFileEvent &) override { return PromptAnswer::Ok; }
    // So is every log event: the purge question is never asked here.
    PromptAnswer tell(const LogEvent &) override { return PromptAnswer::Ok; }
};

// The item's line: its number, its description (else its report), and "ok" or the code and
// message its run would give.
QString checkLine(int number, const ReportItem &item, const RunOutcome &outcome,
                  const QString &needs)
{
    const QString name = item.Description.trimmed().isEmpty() ? item.RI_REPORT.trimmed()
                                                              : item.Description.trimmed();
    QString line = QString::number(number) + u' ' + name + u": "_s;
    if (outcome.itemFailed()) {
        if (outcome.errorCode > 0)
            line += QChar(char16_t(outcome.errorCode)) + u' ';
        line += outcome.errorText;
        // A data source that failed is named as the item holds it (a server's URI without its
        // password), where the message does not name it already.
        const QString source = dataSourceWithoutPassword(outcome.dataSource.trimmed());
        if (outcome.errorCode == 'D' && !source.isEmpty() && !line.contains(source))
            line += u" (data source "_s + source + u')';
        return line;
    }
    if (needs.isEmpty())
        return line + u"ok"_s;
    return line +
           (item.RI_PRINTER == 'P' ? u"ok, needs a printer: "_s : u"ok, needs a person: "_s) +
           needs;
}

} // namespace

int checkSetCommand(const QString &setArgument)
{
    StreamPrompter prompter(stderr);
    AppSettings settings;
    LoadedRuntime runtime;
    if (!startRunner(settings, runtime, prompter))
        return kExitCannotOpen;
    if (!runtime.checkInsteadOfRunning()) {
        print(stderr, u"orvanta-run: the runtime %1 cannot check sets (it has no checkRuntime)."
                      u"\n"_s.arg(runtime.fileName()));
        return kExitCannotOpen;
    }
    RuntimeAccess access(runtime);

    ReportSet set(settings, prompter);
    // Checked one at a time from the file, as --show reads them: memory stays flat.
    set.keepItems = false;
    const QString path = QFileInfo(setArgument).absoluteFilePath();
    if (set.OpenReportSet(path, QFileInfo(path).fileName()).outcome !=
        ReportSet::OpenOutcome::Opened) {
        runtime.endRuntimeInstance();
        return kExitCannotOpen;
    }
    QuietPrompter quiet;
    RunView view;
    const QList<ProtectedFile> inputs = RunEngine::protectedFiles(path);
    int number = 0;
    bool failed = false;
    const bool read = set.forEachItem([&](const ReportItem &stored) {
        ReportItem item = stored;
        const RunOutcome outcome =
            RunReportItem(access, quiet, view, item, {.protectedFiles = inputs});
        failed = failed || outcome.itemFailed();
        print(stdout, checkLine(++number, item, outcome, runtime.checkNeeds()) + u'\n');
    });
    set.SetFile.close();
    if (access.CurrentReportHandle() != 0)
        access.EndRuntimeReport(access.CurrentReportHandle());
    runtime.endRuntimeInstance();
    if (!read) {
        prompter.tell(SetFileEvent{SetFileEvent::Kind::ReadFailed, path});
        return kExitCannotOpen;
    }
    return failed ? kExitItemFailed : kExitOk;
}

} // namespace orv::cli
