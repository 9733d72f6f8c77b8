#pragma once

#include "runtimeapi.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <functional>

namespace orv {

// One call made to the runtime: the routine's name and its arguments as text (numbers in
// decimal, input texts as passed up to their zero byte, output buffers by their size and,
// for in/out buffers, their text on entry).
struct RuntimeCall
{
    QByteArray name;
    QList<QByteArray> args;
};

// An in-process runtime for tests and benchmarks: it records every call and answers from
// a script keyed by report name. Unscripted reports open, report no error and run well.
class RecordingRuntime final : public RuntimeApi
{
public:
    // The answers for one report.
    struct Script
    {
        bool selectFails = false;   // chooseReport returns 0 ...
        QByteArray selectErrorCode; // ... and leaves this pending for handle 0 (empty: none)
        QByteArray selectErrorMessage;
        QByteArray libraryBack;        // what chooseReport writes into the library buffer
        QByteArray reportBack;         // (a null array leaves the buffer as passed)
        QByteArray dataSource;         // getDataSource
        QByteArray filter;             // getFilter: the saved query
        QByteArray masterTable;        // getMasterTableName
        std::int32_t errorPending = 0; // getErrorInfo on the report's handle
        QByteArray errorCode;
        QByteArray errorMessage;
        std::int32_t joinResult = 0;  // setJoinInfo
        std::int32_t paramResult = 0; // setUserParam
        std::int32_t execResult = -1; // execRuntime: non-zero = success
        QByteArray execCode;
        QByteArray execMessage;
    };

    QHash<QByteArray, Script> scripts; // by report name as passed to chooseReport
    Script defaultScript;
    // Runs inside execRuntime, before it answers: the place where a test "clicks Cancel".
    std::function<void(std::int32_t handle)> onExec;
    // Runs inside chooseReport, before it answers, with the report name passed (empty: the
    // runtime's chooser is open): where a test "edits a report" in the chooser.
    std::function<void(const QByteArray &report)> onChoose;
    // false: nothing is recorded (benchmarks measure the program, not the recording).
    bool recording = true;
    // What the user picks in chooseDataSource / chooseTable (written into the buffer, the
    // routine returns 1); a null array: the user cancelled, the buffers stay, it returns 0.
    QByteArray chosenDataSource;
    QByteArray chosenTable;
    QList<RuntimeCall> calls;

    // Helpers for tests.
    QList<QByteArray> names() const;
    int count(const char *name) const;
    // The arguments of the n-th call of `name` (from 0); empty when there is none.
    QList<QByteArray> args(const char *name, int n = 0) const;

    std::int32_t initRuntimeInstance() override;
    std::int32_t chooseReport(const char *appTitle, char *library, std::int32_t librarySize,
                              char *report, std::int32_t reportSize, const char *userName,
                              const char *password, char *dataSource,
                              std::int32_t dataSourceSize) override;
    std::int32_t getErrorInfo(std::int32_t handle, char *message, std::int32_t messageSize,
                              char *errorCode) override;
    std::int32_t resetErrorInfo(std::int32_t handle) override;
    std::int32_t setFilterUsage(std::int32_t handle, std::int32_t usageCharCode) override;
    std::int32_t setBeginPage(std::int32_t handle, std::int32_t page) override;
    std::int32_t setEndPage(std::int32_t handle, std::int32_t page) override;
    std::int32_t setCopies(std::int32_t handle, std::int32_t copies) override;
    std::int32_t setDisplayErrors(std::int32_t handle, std::int32_t flag) override;
    std::int32_t setDisplayStatus(std::int32_t handle, std::int32_t flag) override;
    std::int32_t setPreventEscape(std::int32_t handle, std::int32_t flag) override;
    std::int32_t setFilter(std::int32_t handle, const char *filter) override;
    std::int32_t setMasterTableName(std::int32_t handle, const char *table) override;
    std::int32_t setOutputDest(std::int32_t handle, const char *destination) override;
    std::int32_t setPrinter(std::int32_t handle, const char *printer) override;
    std::int32_t setOutputFile(std::int32_t handle, const char *fileName) override;
    std::int32_t setUserName(std::int32_t handle, const char *userName) override;
    std::int32_t setPassword(std::int32_t handle, const char *password) override;
    std::int32_t setDataSource(std::int32_t handle, const char *dataSource) override;
    std::int32_t setJoinInfo(std::int32_t handle, const char *table, const char *alias,
                             std::int32_t joinNumber) override;
    std::int32_t setUserParam(std::int32_t handle, const char *name, const char *value) override;
    std::int32_t getDataSource(std::int32_t handle, char *dataSource, std::int32_t size) override;
    std::int32_t getMasterTableName(std::int32_t handle, char *table, std::int32_t size) override;
    std::int32_t getFilter(std::int32_t handle, char *filter, std::int32_t size) override;
    std::int32_t getPrinter(std::int32_t handle, char *printer, std::int32_t size) override;
    std::int32_t getOutputDest(std::int32_t handle, char *destination, std::int32_t size) override;
    std::int32_t getFirstJoinInfo(std::int32_t handle, char *table, std::int32_t tableSize,
                                  char *alias, std::int32_t aliasSize) override;
    std::int32_t getNextJoinInfo(std::int32_t handle, char *table, std::int32_t tableSize,
                                 char *alias, std::int32_t aliasSize) override;
    std::int32_t getFirstFieldName(std::int32_t handle, char *fieldName,
                                   std::int32_t size) override;
    std::int32_t getNextFieldName(std::int32_t handle, char *fieldName, std::int32_t size) override;
    std::int32_t getFirstFilteredFieldName(std::int32_t handle, char *fieldName,
                                           std::int32_t size) override;
    std::int32_t execRuntime(std::int32_t handle, std::int32_t waitFlag, std::int32_t reserved,
                             char *errorCode, std::int32_t *pageCount, char *message,
                             std::int32_t messageSize) override;
    std::int32_t chooseDataSource(std::int32_t handle, char *dataSource,
                                  std::int32_t size) override;
    std::int32_t chooseTable(std::int32_t handle, char *table, std::int32_t tableSize,
                             char *dataSource, std::int32_t dataSourceSize, char *databaseName,
                             std::int32_t databaseNameSize) override;
    std::int32_t endReport(std::int32_t handle) override;
    std::int32_t getAPIVersion() override;
    std::int32_t endRuntimeInstance() override;

private:
    void record(const char *name, QList<QByteArray> args);
    const Script &scriptFor(std::int32_t handle) const;

    QHash<std::int32_t, QByteArray> m_reportOfHandle;
    std::int32_t m_nextHandle = 1;
    QByteArray m_selectErrorCode;
    QByteArray m_selectErrorMessage;
};

} // namespace orv
