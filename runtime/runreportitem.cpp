#include "runreportitem.h"

#include "connectiontext.h"
#include "destinations.h"
#include "failure.h"
#include "prompter.h"
#include "reportitem.h"
#include "runtimeaccess.h"
#include "runview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kDataSourceWidth = RuntimeAccess::kDataSourceWidth;
constexpr int kFilterWidth = RuntimeAccess::kFilterWidth;
constexpr int kMasterWidth = RuntimeAccess::kTableNameWidth;
constexpr int kPrinterWidth = 100;
constexpr int kOutputFileWidth = 255;
constexpr int kExecMessageWidth = 200;

// Halves go to the even neighbour, as the runtime's integer conversion does (2.5 -> 2,
// 3.5 -> 4). Nothing when the value does not fit 32 bits.
std::optional<std::int32_t> toInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double rounded = std::round(value); // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    if (rounded < double(std::numeric_limits<std::int32_t>::min()) ||
        rounded > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(rounded);
}

// At most `width` bytes of UTF-8, never ending inside a character.
QByteArray cutUtf8(const QByteArray &bytes, qsizetype width)
{
    if (bytes.size() <= width)
        return bytes;
    qsizetype end = width;
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

QString cutTo2000(const QString &text)
{
    return QString::fromUtf8(cutUtf8(text.toUtf8(), kFilterWidth));
}

// A one-character code as the library takes it; codes that are no character pass empty.
QByteArray codeText(std::int32_t code)
{
    if (code <= 0 || code > 0xFFFF)
        return QByteArray();
    return QString(QChar(char16_t(code))).toUtf8();
}

// The message of a page number or copy count that does not fit 32 bits.
QString outOfRange(double value)
{
    return u"The number %1 is out of range for a page or copy count."_s.arg(value);
}

} // namespace

QString resolvedPath(const QString &path)
{
    const QFileInfo info(QDir::current().absoluteFilePath(path));
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
}

namespace {

// Marks the report that runs, so that selecting another report while the event loop turns
// does not end it; cleared however the item ends.
class RunningReport
{
public:
    explicit RunningReport(RuntimeAccess &access)
        : m_access(access), m_previous(access.runningReportHandle())
    {
    }
    ~RunningReport() { m_access.setRunningReportHandle(m_previous); }
    RunningReport(const RunningReport &) = delete;
    RunningReport &operator=(const RunningReport &) = delete;
    void set(std::int32_t handle) { m_access.setRunningReportHandle(handle); }

private:
    RuntimeAccess &m_access;
    std::int32_t m_previous;
};

QDateTime nowInSeconds()
{
    QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace

QString runTimesText(const QDateTime &started, const QDateTime &ended)
{
    const QLocale c = QLocale::c();
    qint64 seconds = started.secsTo(ended) % 86400;
    if (seconds < 0)
        seconds += 86400;
    return c.toString(started, u"M/d/yy hh:mm ap"_s) + u'-' + c.toString(ended, u"hh:mm ap"_s) +
           u" ("_s + QString::number(seconds / 3600) + u':' +
           QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u':' +
           QString::number(seconds % 60).rightJustified(2, u'0') + u") "_s;
}

QString runErrorText(int errorCode, const QString &message)
{
    switch (errorCode) {
    case 'J':
        return u"Invalid report parameter: "_s + message;
    case 'R':
        return u"Report could not complete: "_s + message;
    default: // "C" and every other code: the message alone
        return message;
    }
}

namespace {

// A name split by group ("{group}.csv") is filled in only as each group's file is written, so
// it cannot be compared as one name: the protected file it could become, or nothing. Every
// placeholder stands for any text; a folder holding placeholders matches any folder.
const ProtectedFile *splitOutputConflict(const QString &given, const QList<ProtectedFile> &inputs)
{
    static const QRegularExpression placeholder(u"\\{[^}]*\\}"_s);
    const QFileInfo pattern(QDir::current().absoluteFilePath(given));
    QString nameExpression;
    qsizetype from = 0;
    const QString name = pattern.fileName();
    for (auto it = placeholder.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        nameExpression += QRegularExpression::escape(name.mid(from, m.capturedStart() - from));
        nameExpression += u".*"_s;
        from = m.capturedEnd();
    }
    nameExpression += QRegularExpression::escape(name.mid(from));
    const QRegularExpression names(QRegularExpression::anchoredPattern(nameExpression));
    const bool anyFolder = pattern.path().contains(u'{');
    const QString folder = anyFolder ? QString() : resolvedPath(pattern.path());
    for (const ProtectedFile &input : inputs) {
        if (input.path.isEmpty())
            continue;
        const QFileInfo file(input.resolved.isEmpty() ? resolvedPath(input.path) : input.resolved);
        if ((anyFolder || resolvedPath(file.path()) == folder) &&
            names.match(file.fileName()).hasMatch())
            return &input;
    }
    return nullptr;
}

} // namespace

QString protectedOutputConflict(const QString &outputFile, const QList<ProtectedFile> &inputs,
                                const QString &written)
{
    const QString given = TrimBlanks(outputFile);
    const QString target = written.isEmpty() ? given : written;
    if (target.isEmpty())
        return QString();
    if (written.isEmpty() && given.contains(u"{group}"_s, Qt::CaseInsensitive)) {
        const ProtectedFile *input = splitOutputConflict(given, inputs);
        return input
                   ? u"Output file %1 could overwrite %2 %3"_s.arg(given, input->what, input->path)
                   : QString();
    }
    const QString output = resolvedPath(target);
    struct stat outputStat = {};
    const bool outputExists = ::stat(QFile::encodeName(output).constData(), &outputStat) == 0;
    for (const ProtectedFile &input : inputs) {
        if (input.path.isEmpty())
            continue;
        // A log that does not exist yet is protected too: the run appends its record there.
        bool same =
            (input.resolved.isEmpty() ? resolvedPath(input.path) : input.resolved) == output;
        // Another name of the same file (a hard link).
        struct stat inputStat = {};
        same =
            same ||
            (outputExists && ::stat(QFile::encodeName(input.path).constData(), &inputStat) == 0 &&
             inputStat.st_dev == outputStat.st_dev && inputStat.st_ino == outputStat.st_ino);
        if (!same)
            continue;
        // A name with placeholders is shown as it was filled in, too.
        const QString shown =
            written.isEmpty() || !given.contains(u'{') ? given : given + u" ("_s + written + u')';
        return u"Output file %1 would overwrite %2 %3"_s.arg(shown, input.what, input.path);
    }
    return QString();
}

void RunOutcome::mergeNext(RunOutcome next)
{
    const bool anyFailed = failed || next.failed;
    QString text = next.failed ? std::move(next.errorText) : std::move(errorText);
    *this = std::move(next);
    failed = anyFailed;
    errorText = std::move(text);
}

ItemSelection selectItemReport(RuntimeAccess &access, ReportItem &item)
{
    access.ClearReportError();
    const RuntimeAccess::Selection selection = access.SelectRuntimeReport(
        item.RI_LIBRARY, item.RI_REPORT, item.DataSource, item.UserName, item.Password);
    ItemSelection result;
    if (!selection.failure.isEmpty()) {
        result.failure = selection.failure;
        return result;
    }
    result.handle = selection.handle;
    if (result.handle == 0) {
        access.setLastReportError(access.GetCurrentReportError(0));
        result.refused = access.LastReportError() != 0;
    }
    return result;
}

namespace {

// Both queries must hold, so both are enclosed: a saved query "A OR B" gives
// "(X) AND (A OR B)", never "(X) AND A OR B", which lets rows through that fail X.
QString combinedQuery(const QString &ownFilter, const QString &savedFilter)
{
    const QString own = TrimBlanks(ownFilter);
    const QString combined =
        savedFilter.isEmpty() ? own : u'(' + own + u") AND ("_s + savedFilter + u')';
    return TrimBlanks(cutTo2000(combined));
}

struct PassedQuery
{
    QString text; // as the log line shows it
    QString failure;
};

// The saved query read, the filter usage passed and, for "C" and "O", the query the
// report runs with.
PassedQuery passQuery(RuntimeApi &api, std::int32_t handle, const ReportItem &item)
{
    QByteArray filterBuffer(kFilterWidth, '\0');
    api.getFilter(handle, filterBuffer.data(), kFilterWidth);
    const QString savedFilter = TrimAtNull(filterBuffer);

    api.setFilterUsage(handle, item.RI_QUERY);
    switch (item.RI_QUERY) {
    case 'S':
        return {savedFilter, {}};
    case 'C': {
        const QString combined = combinedQuery(item.RI_FILTER, savedFilter);
        api.setFilter(handle, combined.toUtf8().constData());
        api.setFilterUsage(handle, 'O');
        return {combined, {}};
    }
    case 'O': {
        const PaddedBuffer own = PadBuffer(item.RI_FILTER, kFilterWidth);
        if (!own.ok())
            return {{}, own.error};
        api.setFilter(handle, own.bytes.constData());
        return {TrimBlanks(item.RI_FILTER), {}};
    }
    case '?':
        return {u"Built at runtime"_s, {}};
    default: // "E" and unknown codes: no query
        return {};
    }
}

// Each join until the first empty alias; a join the report refuses does not stop the item.
void passJoins(RuntimeAccess &access, std::int32_t handle, const ReportItem &item)
{
    for (int n = 1; n <= ReportItem::kJoinCount; ++n) {
        const JoinEntry &join = item.Join[n - 1];
        if (join.alias.isEmpty())
            break;
        access.ClearReportError();
        access.setLastReportError(access.api().setJoinInfo(handle, join.table.toUtf8().constData(),
                                                           join.alias.toUtf8().constData(), n));
    }
}

// Each parameter until the first empty name; the list as the log line shows it.
QString passParameters(RuntimeAccess &access, std::int32_t handle, const ReportItem &item)
{
    QString parameters;
    for (const ParameterEntry &parameter : item.Parameter) {
        if (parameter.name.isEmpty())
            break;
        if (!parameters.isEmpty())
            parameters += u", "_s;
        parameters += parameter.name + u'=' + parameter.value;
        access.ClearReportError();
        access.setLastReportError(access.api().setUserParam(
            handle, parameter.name.toUtf8().constData(), parameter.value.toUtf8().constData()));
    }
    return parameters;
}

// The page range, then the destination: the screen for a preview, else the printer (for
// "P"), the code, the file and the copies. The failure that stopped it, or empty.
QString passPagesAndDestination(RuntimeApi &api, std::int32_t handle, const ReportItem &item,
                                bool preview)
{
    const std::optional<std::int32_t> beginPage = toInt32(item.RI_BEGPAGE);
    if (!beginPage)
        return outOfRange(item.RI_BEGPAGE);
    api.setBeginPage(handle, *beginPage);
    const std::optional<std::int32_t> endPage = toInt32(item.RI_ENDPAGE);
    if (!endPage)
        return outOfRange(item.RI_ENDPAGE);
    api.setEndPage(handle, *endPage);

    if (preview) {
        api.setOutputDest(handle, "D");
        return {};
    }
    if (item.RI_PRINTER == 'P') {
        const PaddedBuffer printer = PadBuffer(item.Printer, kPrinterWidth);
        if (!printer.ok())
            return printer.error;
        api.setPrinter(handle, printer.bytes.constData());
    }
    api.setOutputDest(handle, codeText(item.RI_PRINTER).constData());
    const PaddedBuffer file = PadBuffer(item.RI_OUTFILE, kOutputFileWidth);
    if (!file.ok())
        return file.error;
    api.setOutputFile(handle, file.bytes.constData());
    const std::optional<std::int32_t> copies = toInt32(item.RI_COPIES);
    if (!copies)
        return outOfRange(item.RI_COPIES);
    api.setCopies(handle, *copies);
    return {};
}

// A report never replaces the files the run itself depends on (the set file, its log):
// the runtime cannot know them. The name compared is the one that will be written:
// "{param:P}" may be the log's name once filled in. The refusal, or empty.
QString refusedOutput(RuntimeAccess &access, std::int32_t handle, const ReportItem &item,
                      const ItemRunOptions &options)
{
    if (options.preview || !writesOutputFile(item.RI_PRINTER))
        return {};
    const QString written = access.outputPath(handle).value_or(QString());
    const QString conflict =
        protectedOutputConflict(item.RI_OUTFILE, options.protectedFiles, written);
    if (!conflict.isEmpty())
        access.setLastErrorCode('R');
    return conflict;
}

} // namespace

ItemSettings applyItemSettings(RuntimeAccess &access, std::int32_t handle, const ReportItem &item,
                               const ItemRunOptions &options)
{
    RuntimeApi &api = access.api();
    ItemSettings settings;
    api.setDisplayStatus(handle, -1);
    QByteArray dataSource(kDataSourceWidth, '\0');
    api.getDataSource(handle, dataSource.data(), kDataSourceWidth);
    settings.dataSource = TrimAtNull(dataSource);

    access.ClearReportError();
    const PassedQuery query = passQuery(api, handle, item);
    if (!query.failure.isEmpty()) {
        settings.failure = query.failure;
        return settings;
    }
    settings.queryText = cutTo2000(query.text);
    access.setLastReportError(access.GetCurrentReportError(handle));

    if (!item.RI_MASTER.isEmpty()) {
        access.ClearReportError();
        const PaddedBuffer master = PadBuffer(item.RI_MASTER, kMasterWidth);
        if (!master.ok()) {
            settings.failure = master.error;
            return settings;
        }
        api.setMasterTableName(handle, master.bytes.constData());
        access.setLastReportError(access.GetCurrentReportError(handle));
    }
    passJoins(access, handle, item);
    settings.parameters = passParameters(access, handle, item);

    settings.failure = passPagesAndDestination(api, handle, item, options.preview);
    if (!settings.failure.isEmpty())
        return settings;
    api.setDisplayErrors(handle, item.RI_DISPERR);
    settings.refusal = refusedOutput(access, handle, item, options);
    return settings;
}

ItemExecution executeItem(RuntimeAccess &access, RunView &view, std::int32_t handle,
                          const QString &description)
{
    ItemExecution execution;
    QByteArray message(kExecMessageWidth, '\0');
    view.WriteStatus(u"Running: "_s + description);
    access.setRunStarted(nowInSeconds());
    char code[2] = {char(access.LastErrorCode() & 0xFF), '\0'};
    std::int32_t pageCount = 0; // filled by the library, not read
    execution.result = access.api().execRuntime(handle, -1, 0, code, &pageCount, message.data(),
                                                kExecMessageWidth);
    access.setLastErrorCode(static_cast<unsigned char>(code[0]));
    access.setRunEnded(nowInSeconds());
    view.WriteStatus(QString());
    execution.writtenFile = access.outputPath(handle);
    execution.writtenFiles = access.writtenFiles(handle).value_or(QList<WrittenFile>());
    access.EndRuntimeReport(handle);
    execution.message = TrimAtNull(message);
    execution.started = access.RunStarted();
    execution.ended = access.RunEnded();
    return execution;
}

QString itemLogLine(const QDateTime &started, const QDateTime &ended, const QString &description,
                    const ItemSettings &settings)
{
    return runTimesText(started, ended) + TrimBlanks(description) + u" // "_s +
           dataSourceWithoutPassword(settings.dataSource) + u" // Q="_s +
           TrimBlanks(settings.queryText) + u" // Parameters: "_s + settings.parameters;
}

RunOutcome RunReportItem(RuntimeAccess &access, Prompter &prompter, RunView &view, ReportItem &item,
                         const ItemRunOptions &options)
{
    RunningReport running(access);
    ItemSelection selection;
    bool selected = false; // the runtime was asked and the report must be ended
    ItemSettings settings;
    std::optional<ItemExecution> execution;
    QString unexpected; // an unexpected failure: the user is told and the item fails
    try {
        selection = selectItemReport(access, item);
        if (!selection.failure.isEmpty()) {
            prompter.inform(messageWithoutPasswords(selection.failure, item.DataSource),
                            PromptIcon::Exclamation);
        } else {
            running.set(selection.handle);
            selected = true;
            if (!selection.refused) {
                settings = applyItemSettings(access, selection.handle, item, options);
                unexpected = settings.failure;
                if (unexpected.isEmpty() && settings.refusal.isEmpty())
                    execution = executeItem(access, view, selection.handle, item.Description);
            }
        }
    } catch (const std::bad_alloc &) {
        // Memory that ran out ends this item only: a set goes on with its next item and
        // writes its record.
        unexpected = failureMessage(describeFailure(std::current_exception()), FailureForm::Run);
    }

    RunOutcome outcome;
    if (execution) {
        outcome.started = execution->started;
        outcome.ended = execution->ended;
        // A failed run may have written some of its groups' files: they are named too.
        outcome.writtenFiles = execution->writtenFiles;
        if (execution->result != 0) {
            outcome.outputFile = execution->writtenFile;
        } else {
            outcome.outputFile = QString();
            outcome.failed = true;
            outcome.errorText = runErrorText(access.LastErrorCode(), execution->message);
        }
    } else {
        // An item whose report did not run has no execution times of its own; its line
        // shows the moment it was given up rather than another item's times.
        outcome.started = outcome.ended = nowInSeconds();
        outcome.outputFile = QString();
        outcome.failed = true;
        if (!selection.failure.isEmpty()) {
            outcome.errorText = selection.failure;
        } else if (!unexpected.isEmpty()) {
            // The report is left as it is and the user is told.
            if (selected) {
                view.setBusy(false);
                prompter.inform(messageWithoutPasswords(unexpected, item.DataSource));
                access.EndRuntimeReport(selection.handle);
            }
            outcome.errorText = unexpected;
        } else if (!settings.refusal.isEmpty()) {
            access.EndRuntimeReport(selection.handle);
            outcome.errorText = runErrorText('R', settings.refusal);
        } else {
            // The report could not be selected: the code's prefix and the runtime's own
            // message, so that the log says why the report did not run.
            outcome.errorText = runErrorText(access.LastErrorCode(), access.lastErrorMessage());
        }
    }
    if (!execution || execution->result == 0)
        outcome.errorCode = !settings.refusal.isEmpty() ? 'R' : access.LastErrorCode();
    // A connection URI's password is shown nowhere: not in the record, a message or --json.
    outcome.errorText = messageWithoutPasswords(
        messageWithoutPasswords(outcome.errorText, item.DataSource), settings.dataSource);
    outcome.dataSource = settings.dataSource;
    outcome.logLine = itemLogLine(outcome.started, outcome.ended, item.Description, settings);
    return outcome;
}

} // namespace orv
