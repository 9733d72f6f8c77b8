/*
 * Loads the report runtime library at run time through QLibrary and forwards each call to it. load
 * picks a candidate path and hands it to loadFile. loadFile resolves every routine that
 * ORV_TTRPT_ROUTINES names into an m_ pointer; if any is absent it fails and unloads, and it adds
 * getOutputPath and getWrittenFile only when present. checkRuntime, setProgressCallback,
 * setReportRenamedCallback and designReport are looked up only when asked for. While a routine is
 * unresolved its forwarding wrapper returns a fixed value instead of calling. unload resets every
 * pointer, and m_loaded tells whether a library is in use.
 */
#include "loadedruntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace orv {

namespace {
// Searched for under this name both beside the program and in its lib folder.
constexpr auto kLibraryName = "libttrpt.so"_L1;
}

LoadedRuntime::LoadedRuntime() = default;

// QLibrary leaves the library mapped until the process ends; endRuntimeInstance is the
// caller's business. The runtime must not keep the address of a routine that goes.
LoadedRuntime::~LoadedRuntime()
{
    // The runtime may hold &m_renamed as the context of forwardRenamed. Passing an empty callback
    // registers null for both before this object goes.
    if (m_renamed)
        setReportRenamedCallback({});
}

QStringList LoadedRuntime::candidatePaths()
{
    return candidatePaths(QCoreApplication::applicationDirPath());
}

QStringList LoadedRuntime::candidatePaths(const QString &appDir)
{
    // A non-empty ORVANTA_RUNTIME is the only candidate, even when no file is there; load then
    // reports it as not found.
    const QString fromEnvironment = qEnvironmentVariable("ORVANTA_RUNTIME");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    // With appDir "/a/bin" the candidates are "/a/bin/libttrpt.so" first, then
    // "/a/lib/orvanta/libttrpt.so", with the ".." folded away by cleanPath.
    return {QDir(appDir).filePath(kLibraryName),
            QDir::cleanPath(appDir + "/../lib/orvanta/"_L1 + kLibraryName)};
}

bool LoadedRuntime::load()
{
    const QStringList paths = candidatePaths();
    for (const QString &path : paths) {
        // Only the first candidate that exists as a file is tried. If it fails to load, the later
        // ones are not tried, and loadFile's error stands.
        if (QFileInfo(path).isFile())
            return loadFile(path);
    }
    m_error = u"The runtime library was not found (looked for: %1)."_s.arg(paths.join(u", "_s));
    return false;
}

bool LoadedRuntime::loadFile(const QString &path)
{
    // Drops any library loaded before, so a failure below leaves nothing loaded and every wrapper
    // answering its fallback.
    unload();
    if (!QFileInfo(path).isFile()) {
        m_error = u"The runtime library %1 was not found."_s.arg(path);
        return false;
    }
    // An absolute name, so that QLibrary does not wander along the linker's search path.
    m_library.setFileName(QFileInfo(path).absoluteFilePath());
    if (!m_library.load()) {
        m_error =
            u"The runtime library %1 cannot be loaded: %2"_s.arg(path, m_library.errorString());
        return false;
    }
    QStringList missing;
#define ORV_TTRPT_RESOLVE(name)                                                                    \
    m_##name = reinterpret_cast<decltype(m_##name)>(m_library.resolve(#name));                     \
    if (!m_##name)                                                                                 \
        missing.append(QStringLiteral(#name));
    // Expands to one resolve per listed routine, storing each in m_<name>. Every name that
    // resolves to null is collected, so the message lists them all at once.
    ORV_TTRPT_ROUTINES(ORV_TTRPT_RESOLVE)
#undef ORV_TTRPT_RESOLVE
    if (!missing.isEmpty()) {
        m_error =
            u"The runtime library %1 lacks the routine(s) %2."_s.arg(path, missing.join(u", "_s));
        // All or nothing: a runtime lacking even one required routine is not used.
        unload();
        return false;
    }
    // Optional: a runtime without these still loads, and getOutputPath and getWrittenFile then
    // answer -1 and -2.
    m_getOutputPath =
        reinterpret_cast<decltype(m_getOutputPath)>(m_library.resolve("getOutputPath"));
    m_getWrittenFile =
        reinterpret_cast<decltype(m_getWrittenFile)>(m_library.resolve("getWrittenFile"));
    m_loaded = true;
    m_error.clear();
    return true;
}

bool LoadedRuntime::checkInsteadOfRunning()
{
    // loadFile starts with unload, which clears this pointer, so after each load check mode is off
    // until this is called again. While nothing is loaded the pointer is left as it is.
    if (m_loaded)
        m_checkRuntime =
            reinterpret_cast<decltype(m_checkRuntime)>(m_library.resolve("checkRuntime"));
    return m_checkRuntime != nullptr;
}

bool LoadedRuntime::setProgressCallback(OrvRunProgress callback)
{
    if (!m_loaded)
        return false;
    // Looked up on each call, not stored; the result tells whether the runtime took the callback.
    const auto set = reinterpret_cast<decltype(&::setProgressCallback)>(
        m_library.resolve("setProgressCallback"));
    if (set)
        set(callback);
    return set != nullptr;
}

namespace {

void forwardRenamed(void *context, const char *library, const char *oldName, const char *newName)
{
    // The context is the address of a ReportRenamed: m_renamed for the registered callback, or the
    // caller's object during designReport. The runtime's UTF-8 names become QString before the
    // call.
    const auto &to = *static_cast<const LoadedRuntime::ReportRenamed *>(context);
    if (to)
        to(QString::fromUtf8(library), QString::fromUtf8(oldName), QString::fromUtf8(newName));
}

} // namespace

bool LoadedRuntime::setReportRenamedCallback(ReportRenamed renamed)
{
    // Stored before the lookup, so the callback is kept even when no runtime can take it; the
    // false result says it was not passed on.
    m_renamed = std::move(renamed);
    const auto set = m_loaded ? reinterpret_cast<decltype(&::setReportRenamedCallback)>(
                                    m_library.resolve("setReportRenamedCallback"))
                              : nullptr;
    if (!set)
        return false;
    // The runtime gets the address of m_renamed, not a copy, so a later assignment changes what
    // the registered pointer reaches. An empty callback unregisters.
    if (m_renamed)
        set(forwardRenamed, &m_renamed);
    else
        set(nullptr, nullptr);
    return true;
}

bool LoadedRuntime::designReport(const QString &library, const QString &report,
                                 const ReportRenamed &renamed, QString *error)
{
    const auto design =
        m_loaded ? reinterpret_cast<decltype(&::designReport)>(m_library.resolve("designReport"))
                 : nullptr;
    if (!design) {
        if (error)
            *error = QStringLiteral("This report runtime has no report designer.");
        return false;
    }
    // Both buffers are filled by the runtime. Only the message reaches the caller, and only as the
    // error text when the designer did not open.
    char code[2] = {};
    char message[1024] = {};
    // The UTF-8 copies of library and report live until this full expression ends, so their data
    // stay valid for the whole call. renamed goes in as forwardRenamed's context and is read there
    // only through a const pointer.
    const bool opened =
        design(library.toUtf8().constData(), report.toUtf8().constData(), forwardRenamed,
               const_cast<ReportRenamed *>(&renamed), code, message, sizeof message) != 0;
    if (!opened && error)
        *error = QString::fromUtf8(message);
    return opened;
}

void LoadedRuntime::unload()
{
    // Every pointer is cleared before the library is released, so no wrapper can jump into code
    // that may no longer be mapped.
    m_checkRuntime = nullptr;
    m_getOutputPath = nullptr;
    m_getWrittenFile = nullptr;
#define ORV_TTRPT_CLEAR(name) m_##name = nullptr;
    ORV_TTRPT_ROUTINES(ORV_TTRPT_CLEAR)
#undef ORV_TTRPT_CLEAR
    if (m_library.isLoaded())
        m_library.unload();
    m_loaded = false;
}

// Calls through a routine that was not resolved would jump to address 0; every wrapper
// answers 0 ("failed", "no handle") instead while nothing is loaded.
#define ORV_CALL(name, ...) (m_##name ? m_##name(__VA_ARGS__) : 0)

std::int32_t LoadedRuntime::initRuntimeInstance()
{
    // Answers 0 when no runtime is loaded, like every ORV_CALL wrapper below.
    return m_initRuntimeInstance ? m_initRuntimeInstance() : 0;
}

std::int32_t LoadedRuntime::chooseReport(const char *appTitle, char *library,
                                         std::int32_t librarySize, char *report,
                                         std::int32_t reportSize, const char *userName,
                                         const char *password, char *dataSource,
                                         std::int32_t dataSourceSize)
{
    // Each wrapper from here passes its arguments unchanged and only adds the fallback 0.
    return ORV_CALL(chooseReport, appTitle, library, librarySize, report, reportSize, userName,
                    password, dataSource, dataSourceSize);
}

std::int32_t LoadedRuntime::getErrorInfo(std::int32_t handle, char *message,
                                         std::int32_t messageSize, char *errorCode)
{
    return ORV_CALL(getErrorInfo, handle, message, messageSize, errorCode);
}

std::int32_t LoadedRuntime::resetErrorInfo(std::int32_t handle)
{
    return ORV_CALL(resetErrorInfo, handle);
}

std::int32_t LoadedRuntime::setFilterUsage(std::int32_t handle, std::int32_t usageCharCode)
{
    return ORV_CALL(setFilterUsage, handle, usageCharCode);
}

std::int32_t LoadedRuntime::setBeginPage(std::int32_t handle, std::int32_t page)
{
    return ORV_CALL(setBeginPage, handle, page);
}

std::int32_t LoadedRuntime::setEndPage(std::int32_t handle, std::int32_t page)
{
    return ORV_CALL(setEndPage, handle, page);
}

std::int32_t LoadedRuntime::setCopies(std::int32_t handle, std::int32_t copies)
{
    return ORV_CALL(setCopies, handle, copies);
}

std::int32_t LoadedRuntime::setDisplayErrors(std::int32_t handle, std::int32_t flag)
{
    return ORV_CALL(setDisplayErrors, handle, flag);
}

std::int32_t LoadedRuntime::setDisplayStatus(std::int32_t handle, std::int32_t flag)
{
    return ORV_CALL(setDisplayStatus, handle, flag);
}

std::int32_t LoadedRuntime::setPreventEscape(std::int32_t handle, std::int32_t flag)
{
    return ORV_CALL(setPreventEscape, handle, flag);
}

std::int32_t LoadedRuntime::setFilter(std::int32_t handle, const char *filter)
{
    return ORV_CALL(setFilter, handle, filter);
}

std::int32_t LoadedRuntime::setMasterTableName(std::int32_t handle, const char *table)
{
    return ORV_CALL(setMasterTableName, handle, table);
}

std::int32_t LoadedRuntime::setOutputDest(std::int32_t handle, const char *destination)
{
    return ORV_CALL(setOutputDest, handle, destination);
}

std::int32_t LoadedRuntime::setPrinter(std::int32_t handle, const char *printer)
{
    return ORV_CALL(setPrinter, handle, printer);
}

std::int32_t LoadedRuntime::setOutputFile(std::int32_t handle, const char *fileName)
{
    return ORV_CALL(setOutputFile, handle, fileName);
}

std::int32_t LoadedRuntime::setUserName(std::int32_t handle, const char *userName)
{
    return ORV_CALL(setUserName, handle, userName);
}

std::int32_t LoadedRuntime::setPassword(std::int32_t handle, const char *password)
{
    return ORV_CALL(setPassword, handle, password);
}

std::int32_t LoadedRuntime::setDataSource(std::int32_t handle, const char *dataSource)
{
    return ORV_CALL(setDataSource, handle, dataSource);
}

std::int32_t LoadedRuntime::setJoinInfo(std::int32_t handle, const char *table, const char *alias,
                                        std::int32_t joinNumber)
{
    return ORV_CALL(setJoinInfo, handle, table, alias, joinNumber);
}

std::int32_t LoadedRuntime::setUserParam(std::int32_t handle, const char *name, const char *value)
{
    return ORV_CALL(setUserParam, handle, name, value);
}

std::int32_t LoadedRuntime::getDataSource(std::int32_t handle, char *dataSource, std::int32_t size)
{
    return ORV_CALL(getDataSource, handle, dataSource, size);
}

std::int32_t LoadedRuntime::getMasterTableName(std::int32_t handle, char *table, std::int32_t size)
{
    return ORV_CALL(getMasterTableName, handle, table, size);
}

std::int32_t LoadedRuntime::getFilter(std::int32_t handle, char *filter, std::int32_t size)
{
    return ORV_CALL(getFilter, handle, filter, size);
}

std::int32_t LoadedRuntime::getPrinter(std::int32_t handle, char *printer, std::int32_t size)
{
    return ORV_CALL(getPrinter, handle, printer, size);
}

std::int32_t LoadedRuntime::getOutputDest(std::int32_t handle, char *destination, std::int32_t size)
{
    return ORV_CALL(getOutputDest, handle, destination, size);
}

std::int32_t LoadedRuntime::getFirstJoinInfo(std::int32_t handle, char *table,
                                             std::int32_t tableSize, char *alias,
                                             std::int32_t aliasSize)
{
    return ORV_CALL(getFirstJoinInfo, handle, table, tableSize, alias, aliasSize);
}

std::int32_t LoadedRuntime::getNextJoinInfo(std::int32_t handle, char *table,
                                            std::int32_t tableSize, char *alias,
                                            std::int32_t aliasSize)
{
    return ORV_CALL(getNextJoinInfo, handle, table, tableSize, alias, aliasSize);
}

std::int32_t LoadedRuntime::getFirstFieldName(std::int32_t handle, char *fieldName,
                                              std::int32_t size)
{
    return ORV_CALL(getFirstFieldName, handle, fieldName, size);
}

std::int32_t LoadedRuntime::getNextFieldName(std::int32_t handle, char *fieldName,
                                             std::int32_t size)
{
    return ORV_CALL(getNextFieldName, handle, fieldName, size);
}

std::int32_t LoadedRuntime::getFirstFilteredFieldName(std::int32_t handle, char *fieldName,
                                                      std::int32_t size)
{
    return ORV_CALL(getFirstFilteredFieldName, handle, fieldName, size);
}

std::int32_t LoadedRuntime::execRuntime(std::int32_t handle, std::int32_t waitFlag,
                                        std::int32_t reserved, char *errorCode,
                                        std::int32_t *pageCount, char *message,
                                        std::int32_t messageSize)
{
    // In check mode the report is not run. checkRuntime gets the same handle, error code and
    // message buffers, and the page count is set to 0.
    if (m_checkRuntime) {
        Q_UNUSED(waitFlag);
        Q_UNUSED(reserved);
        if (pageCount)
            *pageCount = 0;
        // 400 zero bytes give checkRuntime room for its answer. fromUtf8 of constData reads up to
        // the first zero, so a buffer the runtime leaves untouched yields an empty text.
        QByteArray needs(400, '\0');
        const std::int32_t ok = m_checkRuntime(handle, errorCode, message, messageSize,
                                               needs.data(), std::int32_t(needs.size()));
        // Kept for reading after the call; each check overwrites it.
        m_checkNeeds = QString::fromUtf8(needs.constData());
        return ok;
    }
    // Outside check mode the runtime's own execRuntime runs, or 0 comes back when it is missing.
    return ORV_CALL(execRuntime, handle, waitFlag, reserved, errorCode, pageCount, message,
                    messageSize);
}

std::int32_t LoadedRuntime::chooseDataSource(std::int32_t handle, char *dataSource,
                                             std::int32_t size)
{
    return ORV_CALL(chooseDataSource, handle, dataSource, size);
}

std::int32_t LoadedRuntime::chooseTable(std::int32_t handle, char *table, std::int32_t tableSize,
                                        char *dataSource, std::int32_t dataSourceSize,
                                        char *databaseName, std::int32_t databaseNameSize)
{
    return ORV_CALL(chooseTable, handle, table, tableSize, dataSource, dataSourceSize, databaseName,
                    databaseNameSize);
}

std::int32_t LoadedRuntime::getOutputPath(std::int32_t handle, char *path, std::int32_t size)
{
    // Answers -1, not 0, when the runtime has no such routine.
    return m_getOutputPath ? m_getOutputPath(handle, path, size) : -1;
}

std::int32_t LoadedRuntime::getWrittenFile(std::int32_t handle, std::int32_t index, char *path,
                                           std::int32_t pathSize, std::int32_t *split, char *group,
                                           std::int32_t groupSize, std::int32_t *hasMail,
                                           char *mailTo, std::int32_t mailToSize)
{
    // Answers -2 when the routine is missing.
    return m_getWrittenFile ? m_getWrittenFile(handle, index, path, pathSize, split, group,
                                               groupSize, hasMail, mailTo, mailToSize)
                            : -2;
}

std::int32_t LoadedRuntime::endReport(std::int32_t handle)
{
    return ORV_CALL(endReport, handle);
}

std::int32_t LoadedRuntime::getAPIVersion()
{
    return m_getAPIVersion ? m_getAPIVersion() : 0;
}

std::int32_t LoadedRuntime::endRuntimeInstance()
{
    return m_endRuntimeInstance ? m_endRuntimeInstance() : 0;
}

#undef ORV_CALL

QString runtimeUnreachableMessage()
{
    // Lines are joined with CR LF, and a doubled break leaves a blank line after the first line
    // and before the last. The maker's name is inserted in three places from one constant.
    const QString crlf = QStringLiteral("\r\n");
    const QString maker = QStringLiteral("T&T");
    return QStringLiteral("Unable to access ") + maker + QStringLiteral(" Runtime files.") + crlf +
           crlf + QStringLiteral("To use Orvanta, you must either install ") + crlf +
           QStringLiteral("The ") + maker +
           QStringLiteral(" runtime utilities, or copy the specific ") + crlf +
           QStringLiteral("files needed. See the ") + maker + QStringLiteral(" documentation on") +
           crlf + QStringLiteral("distributing reports for a list of these files. ") + crlf + crlf +
           QStringLiteral("Exiting Orvanta.");
}

} // namespace orv
