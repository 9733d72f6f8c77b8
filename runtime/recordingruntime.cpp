/*
 * Stands in for the runtime library in tests. Each routine first appends its name and arguments to
 * the call list through record(), then answers from the Script of the report behind the handle.
 * chooseReport hands out handles counting up from 1 and maps each one to the report name it was
 * passed. Later calls find their script through scriptFor, which falls back to defaultScript. A
 * failed selection returns handle 0 and keeps its error for getErrorInfo on handle 0. Output
 * buffers are written through fill, which cuts text short the way the library does.
 */
#include "recordingruntime.h"

#include <algorithm>
#include <cstring>

namespace orv {

namespace {

// Numbers are recorded in decimal text, so -1 becomes "-1".
QByteArray num(std::int32_t value)
{
    return QByteArray::number(value);
}

// A null pointer becomes a null array instead of being read, so a routine passed no text still
// records a call.
QByteArray text(const char *value)
{
    return value ? QByteArray(value) : QByteArray();
}

// Writes `value` into a caller buffer the way the library does: at most size - 1 bytes
// and a terminating zero.
void fill(char *buffer, std::int32_t size, const QByteArray &value)
{
    // A null buffer or a size of zero or less gets nothing, not even the terminating zero.
    if (!buffer || size <= 0)
        return;
    // Example: size 4 and value "ABCDEF" give n = 3 and a buffer of "ABC" plus a zero. An empty
    // value writes only the zero.
    const auto n = std::min<qsizetype>(value.size(), size - 1);
    std::memcpy(buffer, value.constData(), size_t(n));
    buffer[n] = '\0';
}

} // namespace

// With recording off, the call list stays untouched but every routine still answers from its
// script.
void RecordingRuntime::record(const char *name, QList<QByteArray> args)
{
    if (recording)
        calls.append(RuntimeCall{QByteArray(name), std::move(args)});
}

// The script is looked up afresh at each call, so changing scripts after chooseReport changes
// later answers for that handle. Handle 0, a handle never given out, and an unscripted name all
// get defaultScript.
const RecordingRuntime::Script &RecordingRuntime::scriptFor(std::int32_t handle) const
{
    const auto report = m_reportOfHandle.constFind(handle);
    if (report == m_reportOfHandle.cend())
        return defaultScript;
    const auto script = scripts.constFind(*report);
    return script == scripts.cend() ? defaultScript : *script;
}

// In call order, duplicates included.
QList<QByteArray> RecordingRuntime::names() const
{
    QList<QByteArray> result;
    for (const RuntimeCall &call : calls)
        result.append(call.name);
    return result;
}

// Counts exact name matches only.
int RecordingRuntime::count(const char *name) const
{
    int n = 0;
    for (const RuntimeCall &call : calls)
        n += call.name == name ? 1 : 0;
    return n;
}

// n counts down only on calls with a matching name, so n = 1 returns the arguments of the second
// such call.
QList<QByteArray> RecordingRuntime::args(const char *name, int n) const
{
    for (const RuntimeCall &call : calls) {
        if (call.name == name && n-- == 0)
            return call.args;
    }
    return {};
}

// Returns -1 on every call; nothing else depends on it here.
std::int32_t RecordingRuntime::initRuntimeInstance()
{
    record("initRuntimeInstance", {});
    return -1;
}

std::int32_t RecordingRuntime::chooseReport(const char *appTitle, char *library,
                                            std::int32_t librarySize, char *report,
                                            std::int32_t reportSize, const char *userName,
                                            const char *password, char *dataSource,
                                            std::int32_t dataSourceSize)
{
    // Read before fill may overwrite the report buffer with reportBack, so the record and the
    // script lookup both use the name as passed.
    const QByteArray reportName = text(report);
    record("chooseReport",
           {text(appTitle), text(library), num(librarySize), reportName, num(reportSize),
            text(userName), text(password), text(dataSource), num(dataSourceSize)});
    // Runs before the script is looked up, so a test can change scripts here and still affect this
    // very answer.
    if (onChoose)
        onChoose(reportName);
    const auto found = scripts.constFind(reportName);
    const Script &script = found == scripts.cend() ? defaultScript : *found;
    // A null array leaves the buffer as passed, while an empty non-null one clears it to an empty
    // text.
    if (!script.libraryBack.isNull())
        fill(library, librarySize, script.libraryBack);
    if (!script.reportBack.isNull())
        fill(report, reportSize, script.reportBack);
    // A failed selection uses up no handle. Its error replaces any earlier selection error, which
    // is then reported for handle 0.
    if (script.selectFails) {
        m_selectErrorCode = script.selectErrorCode;
        m_selectErrorMessage = script.selectErrorMessage;
        return 0;
    }
    // Handles start at 1 and are never reused, so selecting the same report twice gives two
    // handles that share its script.
    const std::int32_t handle = m_nextHandle++;
    m_reportOfHandle.insert(handle, reportName);
    return handle;
}

std::int32_t RecordingRuntime::getErrorInfo(std::int32_t handle, char *message,
                                            std::int32_t messageSize, char *errorCode)
{
    record("getErrorInfo", {num(handle), num(messageSize)});
    QByteArray code;
    QByteArray text;
    std::int32_t pending = 0;
    // For handle 0, an error is pending (-1) only when a selection error code was stored. It stays
    // stored, because resetErrorInfo here only records.
    if (handle == 0) {
        code = m_selectErrorCode;
        text = m_selectErrorMessage;
        pending = code.isEmpty() ? 0 : -1;
    } else {
        const Script &script = scriptFor(handle);
        code = script.errorCode;
        text = script.errorMessage;
        pending = script.errorPending;
    }
    // With nothing pending, neither buffer is touched. Only the first byte of the code is written,
    // so "XY" gives "X"; errorCode must hold at least two bytes.
    if (pending) {
        fill(message, messageSize, text);
        if (errorCode) {
            errorCode[0] = code.isEmpty() ? '\0' : code[0];
            errorCode[1] = '\0';
        }
    }
    return pending;
}

// Only records the call; the scripted and selection errors stay as they were.
std::int32_t RecordingRuntime::resetErrorInfo(std::int32_t handle)
{
    record("resetErrorInfo", {num(handle)});
    return 0;
}

std::int32_t RecordingRuntime::setFilterUsage(std::int32_t handle, std::int32_t usageCharCode)
{
    record("setFilterUsage", {num(handle), num(usageCharCode)});
    return 0;
}

std::int32_t RecordingRuntime::setBeginPage(std::int32_t handle, std::int32_t page)
{
    record("setBeginPage", {num(handle), num(page)});
    return 0;
}

std::int32_t RecordingRuntime::setEndPage(std::int32_t handle, std::int32_t page)
{
    record("setEndPage", {num(handle), num(page)});
    return 0;
}

std::int32_t RecordingRuntime::setCopies(std::int32_t handle, std::int32_t copies)
{
    record("setCopies", {num(handle), num(copies)});
    return 0;
}

std::int32_t RecordingRuntime::setDisplayErrors(std::int32_t handle, std::int32_t flag)
{
    record("setDisplayErrors", {num(handle), num(flag)});
    return 0;
}

std::int32_t RecordingRuntime::setDisplayStatus(std::int32_t handle, std::int32_t flag)
{
    record("setDisplayStatus", {num(handle), num(flag)});
    return 0;
}

std::int32_t RecordingRuntime::setPreventEscape(std::int32_t handle, std::int32_t flag)
{
    record("setPreventEscape", {num(handle), num(flag)});
    return 0;
}

std::int32_t RecordingRuntime::setFilter(std::int32_t handle, const char *filter)
{
    record("setFilter", {num(handle), text(filter)});
    return 0;
}

std::int32_t RecordingRuntime::setMasterTableName(std::int32_t handle, const char *table)
{
    record("setMasterTableName", {num(handle), text(table)});
    return 0;
}

std::int32_t RecordingRuntime::setOutputDest(std::int32_t handle, const char *destination)
{
    record("setOutputDest", {num(handle), text(destination)});
    return 0;
}

std::int32_t RecordingRuntime::setPrinter(std::int32_t handle, const char *printer)
{
    record("setPrinter", {num(handle), text(printer)});
    return 0;
}

std::int32_t RecordingRuntime::setOutputFile(std::int32_t handle, const char *fileName)
{
    record("setOutputFile", {num(handle), text(fileName)});
    return 0;
}

std::int32_t RecordingRuntime::setUserName(std::int32_t handle, const char *userName)
{
    record("setUserName", {num(handle), text(userName)});
    return 0;
}

std::int32_t RecordingRuntime::setPassword(std::int32_t handle, const char *password)
{
    record("setPassword", {num(handle), text(password)});
    return 0;
}

std::int32_t RecordingRuntime::setDataSource(std::int32_t handle, const char *dataSource)
{
    record("setDataSource", {num(handle), text(dataSource)});
    return 0;
}

// Whatever table, alias or join number is passed, the answer is the script's joinResult.
std::int32_t RecordingRuntime::setJoinInfo(std::int32_t handle, const char *table,
                                           const char *alias, std::int32_t joinNumber)
{
    record("setJoinInfo", {num(handle), text(table), text(alias), num(joinNumber)});
    return scriptFor(handle).joinResult;
}

std::int32_t RecordingRuntime::setUserParam(std::int32_t handle, const char *name,
                                            const char *value)
{
    record("setUserParam", {num(handle), text(name), text(value)});
    return scriptFor(handle).paramResult;
}

// The answer comes from the script; defaultScript's empty dataSource writes an empty text.
std::int32_t RecordingRuntime::getDataSource(std::int32_t handle, char *dataSource,
                                             std::int32_t size)
{
    record("getDataSource", {num(handle), num(size)});
    fill(dataSource, size, scriptFor(handle).dataSource);
    return 0;
}

std::int32_t RecordingRuntime::getMasterTableName(std::int32_t handle, char *table,
                                                  std::int32_t size)
{
    record("getMasterTableName", {num(handle), num(size)});
    fill(table, size, scriptFor(handle).masterTable);
    return 0;
}

std::int32_t RecordingRuntime::getFilter(std::int32_t handle, char *filter, std::int32_t size)
{
    record("getFilter", {num(handle), num(size)});
    fill(filter, size, scriptFor(handle).filter);
    return 0;
}

// Always writes an empty printer name, whatever the script holds.
std::int32_t RecordingRuntime::getPrinter(std::int32_t handle, char *printer, std::int32_t size)
{
    record("getPrinter", {num(handle), num(size)});
    fill(printer, size, {});
    return 0;
}

std::int32_t RecordingRuntime::getOutputDest(std::int32_t handle, char *destination,
                                             std::int32_t size)
{
    record("getOutputDest", {num(handle), num(size)});
    fill(destination, size, {});
    return 0;
}

// Always -1 with empty table and alias, whatever the script holds.
std::int32_t RecordingRuntime::getFirstJoinInfo(std::int32_t handle, char *table,
                                                std::int32_t tableSize, char *alias,
                                                std::int32_t aliasSize)
{
    record("getFirstJoinInfo", {num(handle), num(tableSize), num(aliasSize)});
    fill(table, tableSize, {});
    fill(alias, aliasSize, {});
    return -1;
}

std::int32_t RecordingRuntime::getNextJoinInfo(std::int32_t handle, char *table,
                                               std::int32_t tableSize, char *alias,
                                               std::int32_t aliasSize)
{
    record("getNextJoinInfo", {num(handle), num(tableSize), num(aliasSize)});
    fill(table, tableSize, {});
    fill(alias, aliasSize, {});
    return -1;
}

// Always 0 with an empty field name.
std::int32_t RecordingRuntime::getFirstFieldName(std::int32_t handle, char *fieldName,
                                                 std::int32_t size)
{
    record("getFirstFieldName", {num(handle), num(size)});
    fill(fieldName, size, {});
    return 0;
}

std::int32_t RecordingRuntime::getNextFieldName(std::int32_t handle, char *fieldName,
                                                std::int32_t size)
{
    record("getNextFieldName", {num(handle), num(size)});
    fill(fieldName, size, {});
    return 0;
}

std::int32_t RecordingRuntime::getFirstFilteredFieldName(std::int32_t handle, char *fieldName,
                                                         std::int32_t size)
{
    record("getFirstFilteredFieldName", {num(handle), num(size)});
    fill(fieldName, size, {});
    return 0;
}

// The in/out error code buffer is recorded as its text on entry. onExec runs first, so a test can
// set a cancel there before this call answers.
std::int32_t RecordingRuntime::execRuntime(std::int32_t handle, std::int32_t waitFlag,
                                           std::int32_t reserved, char *errorCode,
                                           std::int32_t *pageCount, char *message,
                                           std::int32_t messageSize)
{
    record("execRuntime", {num(handle), num(waitFlag), num(reserved),
                           QByteArray(errorCode ? errorCode : ""), num(messageSize)});
    if (onExec)
        onExec(handle);
    const Script &script = scriptFor(handle);
    // Example: execResult -1 gives a page count of 1, and execResult 0 gives 0.
    if (pageCount)
        *pageCount = script.execResult ? 1 : 0;
    // The code and message are written only on failure; on success both buffers are left as
    // passed.
    if (!script.execResult) {
        if (errorCode) {
            errorCode[0] = script.execCode.isEmpty() ? '\0' : script.execCode[0];
            errorCode[1] = '\0';
        }
        fill(message, messageSize, script.execMessage);
    }
    return script.execResult;
}

// A non-null but empty chosenDataSource still counts as picked: it writes an empty text and
// returns 1.
std::int32_t RecordingRuntime::chooseDataSource(std::int32_t handle, char *dataSource,
                                                std::int32_t size)
{
    record("chooseDataSource", {num(handle), text(dataSource), num(size)});
    if (chosenDataSource.isNull())
        return 0;
    fill(dataSource, size, chosenDataSource);
    return 1;
}

// Only the table buffer is written; the data source and database name buffers stay as passed.
std::int32_t RecordingRuntime::chooseTable(std::int32_t handle, char *table, std::int32_t tableSize,
                                           char *dataSource, std::int32_t dataSourceSize,
                                           char *databaseName, std::int32_t databaseNameSize)
{
    record("chooseTable", {num(handle), text(table), num(tableSize), text(dataSource),
                           num(dataSourceSize), text(databaseName), num(databaseNameSize)});
    if (chosenTable.isNull())
        return 0;
    fill(table, tableSize, chosenTable);
    return 1;
}

// The handle keeps its report, so calls made on it after endReport still answer from the same
// script.
std::int32_t RecordingRuntime::endReport(std::int32_t handle)
{
    record("endReport", {num(handle)});
    return 0;
}

// A fixed version number that no script can change.
std::int32_t RecordingRuntime::getAPIVersion()
{
    record("getAPIVersion", {});
    return 100;
}

std::int32_t RecordingRuntime::endRuntimeInstance()
{
    record("endRuntimeInstance", {});
    return 0;
}

} // namespace orv
