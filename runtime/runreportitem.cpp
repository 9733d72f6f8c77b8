#include "runreportitem.h"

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

// A failure that ends the item early: thrown only inside RunReportItem.
struct ItemFailure
{
    QString description;
};

const PaddedBuffer &checked(const PaddedBuffer &buffer)
{
    if (!buffer.ok())
        throw ItemFailure{buffer.error};
    return buffer;
}

std::int32_t checkedInt(double value)
{
    const auto converted = toInt32(value);
    if (!converted)
        throw ItemFailure{u"The number %1 is out of range for a page or copy count."_s.arg(value)};
    return *converted;
}

} // namespace

QString ResolvedPath(const QString &path)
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
        : m_access(access), m_previous(access.RunningReportHandle)
    {
    }
    ~RunningReport() { m_access.RunningReportHandle = m_previous; }
    RunningReport(const RunningReport &) = delete;
    RunningReport &operator=(const RunningReport &) = delete;
    void set(std::int32_t handle) { m_access.RunningReportHandle = handle; }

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

QString RunTimesText(const QDateTime &started, const QDateTime &ended)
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

QString RunErrorText(int errorCode, const QString &message)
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

QString ProtectedOutputConflict(const QString &outputFile, const QList<ProtectedFile> &inputs,
                                const QString &written)
{
    const QString given = TrimBlanks(outputFile);
    const QString target = written.isEmpty() ? given : written;
    if (target.isEmpty())
        return QString();
    const QString output = ResolvedPath(target);
    struct stat outputStat = {};
    const bool outputExists = ::stat(QFile::encodeName(output).constData(), &outputStat) == 0;
    for (const ProtectedFile &input : inputs) {
        if (input.path.isEmpty())
            continue;
        // A log that does not exist yet is protected too: the run appends its record there.
        bool same =
            (input.resolved.isEmpty() ? ResolvedPath(input.path) : input.resolved) == output;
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

void RunReportItem(RuntimeAccess &access, Prompter &prompter, RunView &view, ReportItem &item,
                   bool preview, RunOutcome &outcome, const QList<ProtectedFile> &protectedFiles)
{
    RunningReport running(access);
    RuntimeApi &api = access.api();
    QByteArray dataSource(kDataSourceWidth, '\0');
    QByteArray execMessage(kExecMessageWidth, '\0');
    QString qText;
    QString parameters;
    bool executed = false;
    std::int32_t execResult = 0;
    std::int32_t handle = 0;
    bool selected = false;
    // An item whose report did not run has no execution times of its own; its line shows
    // the moment it was given up rather than another item's times.
    QDateTime givenUp;
    QString refused; // why the item's output was refused before it ran
    // An unexpected failure: the report is left as it is, the user is told, and the item
    // counts as failed with that description.
    const auto failUnexpectedly = [&](const QString &description) {
        if (selected) {
            view.setBusy(false);
            prompter.inform(description);
            access.EndRuntimeReport(handle);
        }
        outcome.failed = true;
        outcome.errorText = description;
    };
    std::optional<QString> writtenFile = QString();

    try {
        access.ClearReportError();
        const RuntimeAccess::Selection selection = access.SelectRuntimeReport(
            item.RI_LIBRARY, item.RI_REPORT, item.DataSource, item.UserName, item.Password);
        if (!selection.failure.isEmpty()) {
            prompter.inform(selection.failure, PromptIcon::Exclamation);
            throw ItemFailure{selection.failure};
        }
        handle = selection.handle;
        running.set(handle);
        selected = true;
        if (handle == 0) {
            access.LastReportError = access.GetCurrentReportError(0);
            if (access.LastReportError != 0)
                throw ItemFailure{}; // not executed; the error text comes from the code below
        }

        api.setDisplayStatus(handle, -1);
        api.getDataSource(handle, dataSource.data(), kDataSourceWidth);

        access.ClearReportError();
        QByteArray filterBuffer(kFilterWidth, '\0');
        api.getFilter(handle, filterBuffer.data(), kFilterWidth);
        const QString savedFilter = TrimAtNull(filterBuffer);

        api.setFilterUsage(handle, item.RI_QUERY);
        switch (item.RI_QUERY) {
        case 'S':
            qText = savedFilter;
            break;
        case 'C': {
            const QString own = TrimBlanks(item.RI_FILTER);
            // Both queries must hold, so both are enclosed: a saved query "A OR B" gives
            // "(X) AND (A OR B)", never "(X) AND A OR B", which lets rows through that fail X.
            QString combined =
                savedFilter.isEmpty() ? own : u'(' + own + u") AND ("_s + savedFilter + u')';
            combined = TrimBlanks(cutTo2000(combined));
            api.setFilter(handle, combined.toUtf8().constData());
            api.setFilterUsage(handle, 'O');
            qText = combined;
            break;
        }
        case 'O':
            api.setFilter(handle,
                          checked(PadBuffer(item.RI_FILTER, kFilterWidth)).bytes.constData());
            qText = TrimBlanks(item.RI_FILTER);
            break;
        case '?':
            qText = u"Built at runtime"_s;
            break;
        default: // "E" and unknown codes: no query
            break;
        }
        qText = cutTo2000(qText);

        access.LastReportError = access.GetCurrentReportError(handle);

        if (!item.RI_MASTER.isEmpty()) {
            access.ClearReportError();
            api.setMasterTableName(
                handle, checked(PadBuffer(item.RI_MASTER, kMasterWidth)).bytes.constData());
            access.LastReportError = access.GetCurrentReportError(handle);
        }

        for (int n = 1; n <= ReportItem::kJoinCount; ++n) {
            const JoinEntry &join = item.Join[n - 1];
            if (join.alias.isEmpty())
                break;
            access.ClearReportError();
            access.LastReportError = api.setJoinInfo(handle, join.table.toUtf8().constData(),
                                                     join.alias.toUtf8().constData(), n);
        }

        for (const ParameterEntry &parameter : item.Parameter) {
            if (parameter.name.isEmpty())
                break;
            if (!parameters.isEmpty())
                parameters += u", "_s;
            parameters += parameter.name + u'=' + parameter.value;
            access.ClearReportError();
            access.LastReportError = api.setUserParam(handle, parameter.name.toUtf8().constData(),
                                                      parameter.value.toUtf8().constData());
        }

        api.setBeginPage(handle, checkedInt(item.RI_BEGPAGE));
        api.setEndPage(handle, checkedInt(item.RI_ENDPAGE));

        if (preview) {
            api.setOutputDest(handle, "D");
        } else {
            if (item.RI_PRINTER == 'P')
                api.setPrinter(handle,
                               checked(PadBuffer(item.Printer, kPrinterWidth)).bytes.constData());
            api.setOutputDest(handle, codeText(item.RI_PRINTER).constData());
            api.setOutputFile(
                handle, checked(PadBuffer(item.RI_OUTFILE, kOutputFileWidth)).bytes.constData());
            api.setCopies(handle, checkedInt(item.RI_COPIES));
        }

        api.setDisplayErrors(handle, item.RI_DISPERR);

        // A report never replaces the files the run itself depends on (the set file, its
        // log): the runtime cannot know them. The name compared is the one that will be
        // written: "{param:P}" may be the log's name once filled in.
        if (!preview && writesOutputFile(item.RI_PRINTER)) {
            const QString written = access.OutputPath(handle).value_or(QString());
            const QString conflict =
                ProtectedOutputConflict(item.RI_OUTFILE, protectedFiles, written);
            if (!conflict.isEmpty()) {
                access.LastErrorCode = 'R';
                refused = conflict;
                throw ItemFailure{};
            }
        }

        view.WriteStatus(u"Running: "_s + item.Description);
        access.RunStarted = nowInSeconds();
        char code[2] = {char(access.LastErrorCode & 0xFF), '\0'};
        std::int32_t pageCount = 0; // filled by the library, not read
        execResult =
            api.execRuntime(handle, -1, 0, code, &pageCount, execMessage.data(), kExecMessageWidth);
        access.LastErrorCode = static_cast<unsigned char>(code[0]);
        access.RunEnded = nowInSeconds();
        executed = true;
        view.WriteStatus(QString());
        writtenFile = access.OutputPath(handle);

        access.EndRuntimeReport(handle);
    } catch (const ItemFailure &failure) {
        givenUp = nowInSeconds();
        if (!failure.description.isEmpty()) {
            failUnexpectedly(failure.description);
        } else if (!refused.isEmpty()) {
            access.EndRuntimeReport(handle);
            outcome.failed = true;
            outcome.errorText = RunErrorText('R', refused);
        } else {
            // The report could not be selected: the code's prefix and the runtime's own
            // message, so that the log says why the report did not run.
            outcome.failed = true;
            outcome.errorText = RunErrorText(access.LastErrorCode, access.lastErrorMessage());
        }
    } catch (const std::bad_alloc &) {
        // Memory that ran out ends this item only: a set goes on with its next item and
        // writes its record.
        givenUp = nowInSeconds();
        failUnexpectedly(
            failureMessage(describeFailure(std::current_exception()), FailureForm::Run));
    }

    const QString times = executed ? RunTimesText(access.RunStarted, access.RunEnded)
                                   : RunTimesText(givenUp, givenUp);
    outcome.started = executed ? access.RunStarted : givenUp;
    outcome.ended = executed ? access.RunEnded : givenUp;
    outcome.errorCode = 0;
    outcome.outputFile = executed && execResult != 0 ? writtenFile : QString();
    outcome.dataSource = TrimAtNull(dataSource);
    outcome.logLine = times + TrimBlanks(item.Description) + u" // "_s + TrimAtNull(dataSource) +
                      u" // Q="_s + TrimBlanks(qText) + u" // Parameters: "_s + parameters;

    if (executed && execResult == 0) {
        outcome.failed = true;
        outcome.errorText = RunErrorText(access.LastErrorCode, TrimAtNull(execMessage));
    }
    if ((executed && execResult == 0) || !executed)
        outcome.errorCode = !refused.isEmpty() ? 'R' : access.LastErrorCode;
}

} // namespace orv
