// The exported routines of libttrpt.so: thin wrappers that keep the open reports apart by
// handle and move texts between C buffers and the sessions.
#include "ttrpt.h"

#include "enginedesignerhost.h"
#include "guimodule.h"
#include "reportsession.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QString>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

using orv::engine::EngineError;
using orv::engine::ReportSession;

namespace {

// Handles stay within 1..32767: the program keeps them in 16-bit integers.
constexpr int32_t kMaxHandle = 32767;

struct Runtime
{
    std::map<int32_t, std::unique_ptr<ReportSession>> sessions;
    EngineError chooseError; // the error of the last failed chooseReport (handle 0)
    QString appTitle;        // the caption of the runtime's own message boxes
    int32_t lastHandle = 0;
    // execRuntime lets the event loop turn, so the program may call in while a report
    // runs. A running report takes no settings, and ending it cancels the run and ends
    // it once execRuntime returns.
    std::set<int32_t> running;
    std::set<int32_t> endWhenDone;
};

Runtime &runtime()
{
    static Runtime instance;
    return instance;
}

QString input(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString input(const char *text, int32_t size)
{
    if (!text || size <= 0)
        return {};
    return QString::fromUtf8(text, qsizetype(strnlen(text, size_t(size))));
}

// Writes at most size - 1 bytes and a zero, never cutting a UTF-8 sequence; the rest of
// the buffer is zeroed as well.
void output(char *buffer, int32_t size, const QString &text)
{
    if (!buffer || size <= 0)
        return;
    const QByteArray bytes = text.toUtf8();
    qsizetype n = std::min<qsizetype>(bytes.size(), size - 1);
    while (n > 0 && n < bytes.size() && (uchar(bytes.at(n)) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, bytes.constData(), size_t(n));
    std::memset(buffer + n, 0, size_t(size - n));
}

ReportSession *session(int32_t handle)
{
    auto &sessions = runtime().sessions;
    const auto it = sessions.find(handle);
    if (it == sessions.end())
        return nullptr;
    if (runtime().running.count(handle)) {
        it->second->fail('R', QStringLiteral("The report is running"));
        return nullptr;
    }
    it->second->clearError();
    return it->second.get();
}

int32_t newHandle()
{
    Runtime &rt = runtime();
    for (int32_t tries = 0; tries < kMaxHandle; ++tries) {
        rt.lastHandle = rt.lastHandle >= kMaxHandle ? 1 : rt.lastHandle + 1;
        if (!rt.sessions.count(rt.lastHandle))
            return rt.lastHandle;
    }
    return 0;
}

constexpr int32_t kDone = 0;
constexpr int32_t kFailed = 1;

// No exception may leave a routine: its caller is C. Memory that runs out while a routine
// works (a huge result, a limit set on the process) fails the call with code "R", kept as
// the report's error (chooseReport's for handle 0), so that the program reads why and goes
// on with its next item.
EngineError caughtFailure(int32_t handle) noexcept
{
    // The texts are literals: they take no memory to make.
    EngineError error{'R', QStringLiteral("Error #7 - Out of memory")};
    try {
        throw;
    } catch (const std::bad_alloc &) {
    } catch (...) {
        error.message = QStringLiteral("Error #1 - Unexpected failure in the runtime");
    }
    Runtime &rt = runtime();
    if (handle == 0) {
        rt.chooseError = error;
    } else if (const auto it = rt.sessions.find(handle); it != rt.sessions.end()) {
        it->second->fail(error.code, error.message);
    }
    return error;
}

int32_t failed(int32_t handle, int32_t result = kFailed) noexcept
{
    caughtFailure(handle);
    return result;
}

// The error code and message buffers of execRuntime and checkRuntime after a failure.
void outputFailure(const EngineError &error, char *errorCode, char *message,
                   int32_t messageSize) noexcept
{
    if (errorCode) {
        errorCode[0] = error.code;
        errorCode[1] = 0;
    }
    try {
        output(message, messageSize, error.message);
    } catch (...) {
        if (message && messageSize > 0)
            message[0] = 0;
    }
}

} // namespace

extern "C" {

int32_t initRuntimeInstance(void)
{
    runtime();
    return 1;
}

int32_t chooseReport(const char *appTitle, char *library, int32_t librarySize, char *report,
                     int32_t reportSize, const char *userName, const char *password,
                     char *dataSource, int32_t dataSourceSize)
try {
    Runtime &rt = runtime();
    rt.chooseError = {};
    if (appTitle && *appTitle)
        rt.appTitle = input(appTitle);
    auto opened =
        ReportSession::open(input(library, librarySize), input(report, reportSize),
                            input(dataSource, dataSourceSize), input(userName), input(password));
    output(library, librarySize, opened.libraryPath);
    if (!opened.session) {
        rt.chooseError = opened.error;
        return 0;
    }
    output(report, reportSize, opened.reportName);
    const int32_t handle = newHandle();
    if (!handle) {
        rt.chooseError = {'R', QStringLiteral("Too many reports are open")};
        return 0;
    }
    rt.sessions[handle] = std::move(opened.session);
    return handle;
} catch (...) {
    return failed(0, 0);
}

int32_t getErrorInfo(int32_t handle, char *message, int32_t messageSize, char *errorCode)
try {
    Runtime &rt = runtime();
    EngineError error;
    if (handle == 0) {
        error = rt.chooseError;
    } else if (const auto it = rt.sessions.find(handle); it != rt.sessions.end()) {
        error = it->second->error();
    } else {
        error = {'J', QStringLiteral("No report is open with handle %1").arg(handle)};
    }
    output(message, messageSize, error.message);
    if (errorCode) {
        errorCode[0] = error.code;
        if (error.code)
            errorCode[1] = 0;
    }
    return error.pending() ? 1 : 0;
} catch (...) {
    return 0; // the error stays as it was
}

int32_t resetErrorInfo(int32_t handle)
try {
    if (handle == 0) {
        runtime().chooseError = {};
        return kDone;
    }
    return session(handle) ? kDone : kFailed; // session() clears the error
} catch (...) {
    return failed(handle);
}

int32_t setFilterUsage(int32_t handle, int32_t usageCharCode)
try {
    ReportSession *s = session(handle);
    return s && s->setFilterUsage(usageCharCode) ? kDone : kFailed;
} catch (...) {
    return failed(handle);
}

#define ORV_SETTER(routine, type, call)                                                            \
    int32_t routine(int32_t handle, type value)                                                    \
    try {                                                                                          \
        ReportSession *s = session(handle);                                                        \
        if (!s)                                                                                    \
            return kFailed;                                                                        \
        s->call;                                                                                   \
        return kDone;                                                                              \
    } catch (...) {                                                                                \
        return failed(handle);                                                                     \
    }

ORV_SETTER(setBeginPage, int32_t, setBeginPage(value))
ORV_SETTER(setEndPage, int32_t, setEndPage(value))
ORV_SETTER(setCopies, int32_t, setCopies(value))
ORV_SETTER(setDisplayErrors, int32_t, setDisplayErrors(value != 0))
ORV_SETTER(setDisplayStatus, int32_t, setDisplayStatus(value != 0))
ORV_SETTER(setPreventEscape, int32_t, setPreventEscape(value != 0))
ORV_SETTER(setFilter, const char *, setFilter(input(value)))
ORV_SETTER(setMasterTableName, const char *, setMasterTable(input(value)))
ORV_SETTER(setPrinter, const char *, setPrinter(input(value).trimmed()))
ORV_SETTER(setOutputFile, const char *, setOutputFile(input(value)))
ORV_SETTER(setUserName, const char *, setUserName(input(value)))
ORV_SETTER(setPassword, const char *, setPassword(input(value)))
ORV_SETTER(setDataSource, const char *, setDataSource(input(value)))

#undef ORV_SETTER

int32_t setOutputDest(int32_t handle, const char *destination)
try {
    ReportSession *s = session(handle);
    return s && s->setOutputDestination(input(destination)) ? kDone : kFailed;
} catch (...) {
    return failed(handle);
}

int32_t setJoinInfo(int32_t handle, const char *table, const char *alias, int32_t joinNumber)
try {
    Q_UNUSED(joinNumber); // the alias names the join
    ReportSession *s = session(handle);
    return s && s->setJoinTable(input(table), input(alias)) ? kDone : kFailed;
} catch (...) {
    return failed(handle);
}

int32_t setUserParam(int32_t handle, const char *name, const char *value)
try {
    ReportSession *s = session(handle);
    return s && s->setParameter(input(name), input(value)) ? kDone : kFailed;
} catch (...) {
    return failed(handle);
}

// A text of the report into the caller's buffer; an unknown handle gives an empty text.
static int32_t readText(int32_t handle, char *buffer, int32_t size,
                        QString (ReportSession::*read)() const)
try {
    ReportSession *s = session(handle);
    output(buffer, size, s ? (s->*read)() : QString());
    return s ? kDone : kFailed;
} catch (...) {
    return failed(handle);
}

int32_t getDataSource(int32_t handle, char *dataSource, int32_t size)
{
    return readText(handle, dataSource, size, &ReportSession::dataSource);
}

int32_t getMasterTableName(int32_t handle, char *table, int32_t size)
{
    return readText(handle, table, size, &ReportSession::masterTable);
}

int32_t getFilter(int32_t handle, char *filter, int32_t size)
{
    return readText(handle, filter, size, &ReportSession::savedFilter);
}

int32_t getPrinter(int32_t handle, char *printer, int32_t size)
{
    return readText(handle, printer, size, &ReportSession::printer);
}

int32_t getOutputDest(int32_t handle, char *destination, int32_t size)
{
    return readText(handle, destination, size, &ReportSession::outputDestination);
}

static int32_t joinOut(ReportSession *s, const std::optional<std::pair<QString, QString>> &join,
                       char *table, int32_t tableSize, char *alias, int32_t aliasSize)
{
    output(table, tableSize, join ? join->first : QString());
    output(alias, aliasSize, join ? join->second : QString());
    return s && join ? kDone : kFailed;
}

int32_t getFirstJoinInfo(int32_t handle, char *table, int32_t tableSize, char *alias,
                         int32_t aliasSize)
try {
    ReportSession *s = session(handle);
    return joinOut(s, s ? s->firstJoin() : std::nullopt, table, tableSize, alias, aliasSize);
} catch (...) {
    return failed(handle);
}

int32_t getNextJoinInfo(int32_t handle, char *table, int32_t tableSize, char *alias,
                        int32_t aliasSize)
try {
    ReportSession *s = session(handle);
    return joinOut(s, s ? s->nextJoin() : std::nullopt, table, tableSize, alias, aliasSize);
} catch (...) {
    return failed(handle);
}

static int32_t fieldOut(const std::optional<QString> &name, char *fieldName, int32_t size)
{
    output(fieldName, size, name.value_or(QString()));
    return name ? 1 : 0;
}

int32_t getFirstFieldName(int32_t handle, char *fieldName, int32_t size)
try {
    ReportSession *s = session(handle);
    return fieldOut(s ? s->firstFieldName() : std::nullopt, fieldName, size);
} catch (...) {
    return failed(handle, 0);
}

int32_t getNextFieldName(int32_t handle, char *fieldName, int32_t size)
try {
    ReportSession *s = session(handle);
    return fieldOut(s ? s->nextFieldName() : std::nullopt, fieldName, size);
} catch (...) {
    return failed(handle, 0);
}

int32_t getFirstFilteredFieldName(int32_t handle, char *fieldName, int32_t size)
try {
    ReportSession *s = session(handle);
    return fieldOut(s ? s->firstFilteredFieldName() : std::nullopt, fieldName, size);
} catch (...) {
    return failed(handle, 0);
}

int32_t execRuntime(int32_t handle, int32_t waitFlag, int32_t reserved, char *errorCode,
                    int32_t *pageCount, char *message, int32_t messageSize)
try {
    Q_UNUSED(waitFlag); // the run always completes before the call returns
    Q_UNUSED(reserved);
    int pages = 0;
    Runtime &rt = runtime();
    const bool known = rt.sessions.count(handle) > 0;
    ReportSession *s = session(handle);
    bool ok = false;
    EngineError error;
    if (s) {
        rt.running.insert(handle);
        {
            const auto done = qScopeGuard([&] { rt.running.erase(handle); });
            ok = s->execute(&pages);
        }
        if (ok)
            s->clearError(); // whatever a call made during the run left
        error = ok ? EngineError{} : s->error();
        // setDisplayErrors(-1): the runtime shows the failure itself (in a widget
        // application only). A cancel is the user's own doing and needs no message.
        if (!ok && s->displayErrors() && error.code != 'C' && !rt.endWhenDone.count(handle))
            orv::engine::gui::showError(rt.appTitle.isEmpty() ? s->report().name : rt.appTitle,
                                        error.message);
        if (rt.endWhenDone.erase(handle))
            rt.sessions.erase(handle);
    } else if (known) {
        error = rt.sessions.at(handle)->error();
    } else {
        error = {'J', QStringLiteral("No report is open with handle %1").arg(handle)};
    }
    if (pageCount)
        *pageCount = pages;
    if (errorCode) {
        errorCode[0] = error.code;
        if (error.code)
            errorCode[1] = 0;
    }
    output(message, messageSize, error.message);
    return ok ? 1 : 0;
} catch (...) {
    outputFailure(caughtFailure(handle), errorCode, message, messageSize);
    if (pageCount)
        *pageCount = 0;
    // Ended by the program while it ran: it goes now, as after a run that ended well.
    Runtime &rt = runtime();
    if (!rt.running.count(handle) && rt.endWhenDone.erase(handle))
        rt.sessions.erase(handle);
    return 0;
}

int32_t checkRuntime(int32_t handle, char *errorCode, char *message, int32_t messageSize,
                     char *needs, int32_t needsSize)
try {
    ReportSession *s = session(handle);
    QString needed;
    EngineError error;
    const bool ok = s && s->check(&needed);
    if (s)
        error = ok ? EngineError{} : s->error();
    else
        error = {'J', QStringLiteral("No report is open with handle %1").arg(handle)};
    if (ok)
        s->clearError();
    if (errorCode) {
        errorCode[0] = error.code;
        if (error.code)
            errorCode[1] = 0;
    }
    output(message, messageSize, error.message);
    output(needs, needsSize, needed);
    return ok ? 1 : 0;
} catch (...) {
    outputFailure(caughtFailure(handle), errorCode, message, messageSize);
    return 0;
}

int32_t getOutputPath(int32_t handle, char *path, int32_t size)
{
    // Not through session(): a read that leaves the pending error alone.
    Runtime &rt = runtime();
    const auto it = rt.sessions.find(handle);
    QString file;
    if (it != rt.sessions.end() && !rt.running.count(handle))
        file = it->second->outputPath();
    output(path, size, file);
    return int32_t(file.toUtf8().size());
}

int32_t getWrittenFile(int32_t handle, int32_t index, char *path, int32_t pathSize, int32_t *split,
                       char *group, int32_t groupSize, int32_t *hasMail, char *mailTo,
                       int32_t mailToSize)
try {
    // Like getOutputPath: a read that leaves the pending error alone.
    Runtime &rt = runtime();
    const auto it = rt.sessions.find(handle);
    const ReportSession::WrittenFile *file = nullptr;
    if (it != rt.sessions.end() && !rt.running.count(handle) && index >= 0 &&
        index < it->second->writtenFiles().size())
        file = &it->second->writtenFiles().at(index);
    const ReportSession::WrittenFile none;
    const ReportSession::WrittenFile &f = file ? *file : none;
    output(path, pathSize, f.path);
    output(group, groupSize, f.group);
    output(mailTo, mailToSize, f.mailTo);
    if (split)
        *split = f.split ? 1 : 0;
    if (hasMail)
        *hasMail = f.mailField ? 1 : 0;
    return file ? int32_t(f.path.toUtf8().size()) : -1;
} catch (...) {
    return -1;
}

void setProgressCallback(OrvRunProgress callback)
{
    orv::engine::setHostProgress(callback);
}

void setReportRenamedCallback(OrvReportRenamed callback, void *context)
{
    orv::engine::designer::setProgramRenamed(callback, context);
}

int32_t designReport(const char *library, const char *report, OrvReportRenamed renamed,
                     void *context, char *errorCode, char *message, int32_t messageSize)
try {
    using namespace orv::engine;
    designer::EngineDesignerHost host;
    // Without a routine of its own the window's renames go to the program's.
    const designer::RenamedCallback forward = [renamed, context](const designer::Rename &r) {
        designer::tellRenamed(r, renamed, context);
    };
    QString why;
    const auto outcome = gui::designReport(host, QString::fromUtf8(library ? library : ""),
                                           QString::fromUtf8(report ? report : ""), forward, &why);
    if (outcome != orv::rtdialogs::Outcome::Unavailable)
        return 1;
    // Without a widget application no window can open at all; with one, the module that
    // holds the windows could not be loaded.
    outputFailure({orv::rtdialogs::widgetsAvailable() ? 'R' : 'C', why}, errorCode, message,
                  messageSize);
    return 0;
} catch (...) {
    outputFailure(caughtFailure(-1), errorCode, message, messageSize);
    return 0;
}

int32_t chooseDataSource(int32_t handle, char *dataSource, int32_t size)
try {
    ReportSession *s = session(handle);
    if (!s)
        return 0;
    const auto chosen = s->chooseDataSource(input(dataSource, size));
    if (!chosen)
        return 0; // the buffer keeps what it held
    output(dataSource, size, *chosen);
    return 1;
} catch (...) {
    return failed(handle, 0);
}

int32_t chooseTable(int32_t handle, char *table, int32_t tableSize, char *dataSource,
                    int32_t dataSourceSize, char *databaseName, int32_t databaseNameSize)
try {
    // The database name is the program's own note; a SQLite file or a DSN names the
    // database already.
    Q_UNUSED(databaseName);
    Q_UNUSED(databaseNameSize);
    ReportSession *s = session(handle);
    if (!s)
        return 0;
    QString source = input(dataSource, dataSourceSize);
    const auto chosen = s->chooseTable(input(table, tableSize), &source);
    if (!chosen)
        return 0;
    output(table, tableSize, *chosen);
    output(dataSource, dataSourceSize, source);
    return 1;
} catch (...) {
    return failed(handle, 0);
}

static void endSession(int32_t handle)
{
    Runtime &rt = runtime();
    const auto it = rt.sessions.find(handle);
    if (it == rt.sessions.end())
        return;
    if (rt.running.count(handle)) {
        it->second->requestCancel();
        rt.endWhenDone.insert(handle);
        return;
    }
    rt.sessions.erase(it);
}

int32_t endReport(int32_t handle)
try {
    endSession(handle);
    return 0;
} catch (...) {
    return failed(handle, 0);
}

int32_t getAPIVersion(void)
{
    return 100;
}

int32_t endRuntimeInstance(void)
try {
    Runtime &rt = runtime();
    std::vector<int32_t> handles;
    for (const auto &entry : rt.sessions)
        handles.push_back(entry.first);
    for (const int32_t h : handles)
        endSession(h);
    rt.chooseError = {};
    return 1;
} catch (...) {
    return 1; // what could be ended is ended
}

} // extern "C"
