/*
 * Wraps a RecordingRuntime and scripts only join enumeration and error info; every other
 * RuntimeApi routine is passed unchanged to `inner`. getFirstJoinInfo restarts at position 0. Each
 * getNextJoinInfo advances one position and either delivers that entry of `joins` or, if the
 * position is in `failingNext`, fails with code "R". Once the entries run out, deliver returns -1
 * with code "I". getErrorInfo reports the code and message left by the last join call, and falls
 * back to `inner` after a successful one.
 */
#pragma once

#include "recordingruntime.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <cstring>

namespace orv::test {

// A recording runtime whose reports have scripted joins: `joins` (table, alias) in the
// order the library delivers them, and positions at which getNextJoinInfo fails with code
// "R" without ending the list. Every other routine goes to the recording runtime.
class JoinRuntime final : public RuntimeApi
{
public:
    RecordingRuntime inner;
    QList<QPair<QByteArray, QByteArray>> joins;
    QSet<int> failingNext;
    // This counts every getNextJoinInfo call, failing ones included, so a test can check how far
    // the caller walked the list.
    int nextCalls = 0;

    // m_code is empty initially and after each successful delivery, and then the inner runtime's
    // error info is returned. Otherwise the scripted message is copied, the one-letter code goes
    // into a two-byte errorCode, and -1 is returned. Reading does not clear the code, so repeated
    // calls give the same answer until the next join call.
    std::int32_t getErrorInfo(std::int32_t handle, char *message, std::int32_t messageSize,
                              char *errorCode) override
    {
        if (m_code.isEmpty())
            return inner.getErrorInfo(handle, message, messageSize, errorCode);
        copy(message, messageSize, m_message);
        copy(errorCode, 2, m_code);
        return -1;
    }
    std::int32_t getFirstJoinInfo(std::int32_t, char *table, std::int32_t tableSize, char *alias,
                                  std::int32_t aliasSize) override
    {
        // Resetting here makes a second walk start again from the first entry.
        m_position = 0;
        return deliver(table, tableSize, alias, aliasSize);
    }
    std::int32_t getNextJoinInfo(std::int32_t, char *table, std::int32_t tableSize, char *alias,
                                 std::int32_t aliasSize) override
    {
        ++nextCalls;
        // The position moves before the failure check, so a failed position is skipped rather than
        // retried. Example: with joins {A, B, C} and failingNext {1}, the calls give first A, then
        // a failure with "R" (B is never delivered), then C, then -1 with "I".
        ++m_position;
        if (failingNext.contains(m_position)) {
            // Both buffers are blanked, so a caller that ignores the return value still reads
            // empty names.
            copy(table, tableSize, {});
            copy(alias, aliasSize, {});
            m_code = "R";
            m_message = "bad join";
            return -1;
        }
        return deliver(table, tableSize, alias, aliasSize);
    }

    // From here on, each routine passes straight through to the recording runtime, so its
    // recording and behaviour stay intact.
    std::int32_t initRuntimeInstance() override { return inner.initRuntimeInstance(); }
    std::int32_t chooseReport(const char *appTitle, char *library, std::int32_t librarySize,
                              char *report, std::int32_t reportSize, const char *userName,
                              const char *password, char *dataSource,
                              std::int32_t dataSourceSize) override
    {
        return inner.chooseReport(appTitle, library, librarySize, report, reportSize, userName,
                                  password, dataSource, dataSourceSize);
    }
    std::int32_t resetErrorInfo(std::int32_t handle) override
    {
        return inner.resetErrorInfo(handle);
    }
    std::int32_t setFilterUsage(std::int32_t handle, std::int32_t usageCharCode) override
    {
        return inner.setFilterUsage(handle, usageCharCode);
    }
    std::int32_t setBeginPage(std::int32_t handle, std::int32_t page) override
    {
        return inner.setBeginPage(handle, page);
    }
    std::int32_t setEndPage(std::int32_t handle, std::int32_t page) override
    {
        return inner.setEndPage(handle, page);
    }
    std::int32_t setCopies(std::int32_t handle, std::int32_t copies) override
    {
        return inner.setCopies(handle, copies);
    }
    std::int32_t setDisplayErrors(std::int32_t handle, std::int32_t flag) override
    {
        return inner.setDisplayErrors(handle, flag);
    }
    std::int32_t setDisplayStatus(std::int32_t handle, std::int32_t flag) override
    {
        return inner.setDisplayStatus(handle, flag);
    }
    std::int32_t setPreventEscape(std::int32_t handle, std::int32_t flag) override
    {
        return inner.setPreventEscape(handle, flag);
    }
    std::int32_t setFilter(std::int32_t handle, const char *filter) override
    {
        return inner.setFilter(handle, filter);
    }
    std::int32_t setMasterTableName(std::int32_t handle, const char *table) override
    {
        return inner.setMasterTableName(handle, table);
    }
    std::int32_t setOutputDest(std::int32_t handle, const char *destination) override
    {
        return inner.setOutputDest(handle, destination);
    }
    std::int32_t setPrinter(std::int32_t handle, const char *printer) override
    {
        return inner.setPrinter(handle, printer);
    }
    std::int32_t setOutputFile(std::int32_t handle, const char *fileName) override
    {
        return inner.setOutputFile(handle, fileName);
    }
    std::int32_t setUserName(std::int32_t handle, const char *userName) override
    {
        return inner.setUserName(handle, userName);
    }
    std::int32_t setPassword(std::int32_t handle, const char *password) override
    {
        return inner.setPassword(handle, password);
    }
    std::int32_t setDataSource(std::int32_t handle, const char *dataSource) override
    {
        return inner.setDataSource(handle, dataSource);
    }
    std::int32_t setJoinInfo(std::int32_t handle, const char *table, const char *alias,
                             std::int32_t joinNumber) override
    {
        return inner.setJoinInfo(handle, table, alias, joinNumber);
    }
    std::int32_t setUserParam(std::int32_t handle, const char *name, const char *value) override
    {
        return inner.setUserParam(handle, name, value);
    }
    std::int32_t getDataSource(std::int32_t handle, char *dataSource, std::int32_t size) override
    {
        return inner.getDataSource(handle, dataSource, size);
    }
    std::int32_t getMasterTableName(std::int32_t handle, char *table, std::int32_t size) override
    {
        return inner.getMasterTableName(handle, table, size);
    }
    std::int32_t getFilter(std::int32_t handle, char *filter, std::int32_t size) override
    {
        return inner.getFilter(handle, filter, size);
    }
    std::int32_t getPrinter(std::int32_t handle, char *printer, std::int32_t size) override
    {
        return inner.getPrinter(handle, printer, size);
    }
    std::int32_t getOutputDest(std::int32_t handle, char *destination, std::int32_t size) override
    {
        return inner.getOutputDest(handle, destination, size);
    }
    std::int32_t getFirstFieldName(std::int32_t handle, char *fieldName, std::int32_t size) override
    {
        return inner.getFirstFieldName(handle, fieldName, size);
    }
    std::int32_t getNextFieldName(std::int32_t handle, char *fieldName, std::int32_t size) override
    {
        return inner.getNextFieldName(handle, fieldName, size);
    }
    std::int32_t getFirstFilteredFieldName(std::int32_t handle, char *fieldName,
                                           std::int32_t size) override
    {
        return inner.getFirstFilteredFieldName(handle, fieldName, size);
    }
    std::int32_t execRuntime(std::int32_t handle, std::int32_t waitFlag, std::int32_t reserved,
                             char *errorCode, std::int32_t *pageCount, char *message,
                             std::int32_t messageSize) override
    {
        return inner.execRuntime(handle, waitFlag, reserved, errorCode, pageCount, message,
                                 messageSize);
    }
    std::int32_t chooseDataSource(std::int32_t handle, char *dataSource, std::int32_t size) override
    {
        return inner.chooseDataSource(handle, dataSource, size);
    }
    std::int32_t chooseTable(std::int32_t handle, char *table, std::int32_t tableSize,
                             char *dataSource, std::int32_t dataSourceSize, char *databaseName,
                             std::int32_t databaseNameSize) override
    {
        return inner.chooseTable(handle, table, tableSize, dataSource, dataSourceSize, databaseName,
                                 databaseNameSize);
    }
    std::int32_t endReport(std::int32_t handle) override { return inner.endReport(handle); }
    std::int32_t getAPIVersion() override { return inner.getAPIVersion(); }
    std::int32_t endRuntimeInstance() override { return inner.endRuntimeInstance(); }

private:
    // Zero-fills the whole buffer, then copies at most size - 1 bytes, so the text always ends in
    // NUL. For example, size 4 and "orders" give "ord".
    static void copy(char *buffer, std::int32_t size, const QByteArray &text)
    {
        std::memset(buffer, 0, size_t(size));
        std::memcpy(buffer, text.constData(), size_t(std::min<qsizetype>(text.size(), size - 1)));
    }
    // Shared by the first and next calls. At or past the end of `joins`, it blanks both buffers
    // and sets code "I" with no message. Otherwise it delivers the pair at m_position and clears
    // the code, so getErrorInfo falls back to the inner runtime.
    std::int32_t deliver(char *table, std::int32_t tableSize, char *alias, std::int32_t aliasSize)
    {
        if (m_position >= joins.size()) {
            copy(table, tableSize, {});
            copy(alias, aliasSize, {});
            m_code = "I";
            m_message.clear();
            return -1;
        }
        copy(table, tableSize, joins.at(m_position).first);
        copy(alias, aliasSize, joins.at(m_position).second);
        m_code.clear();
        return 0;
    }

    // Index into `joins` of the entry most recently delivered or refused.
    int m_position = 0;
    QByteArray m_code;
    QByteArray m_message;
};

} // namespace orv::test
