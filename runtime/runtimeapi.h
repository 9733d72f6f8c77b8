#pragma once

#include <cstdint>

namespace orv {

// The runtime library's routines as a C++ interface, one virtual per routine of ttrpt.h
// with the same name and arguments. LoadedRuntime forwards to the loaded libttrpt.so;
// RecordingRuntime records the calls for tests. Texts are zero-terminated UTF-8 bytes and
// buffer sizes are in bytes, exactly as at the C boundary.
class RuntimeApi
{
public:
    virtual ~RuntimeApi() = default;

    virtual std::int32_t initRuntimeInstance() = 0;
    virtual std::int32_t chooseReport(const char *appTitle, char *library, std::int32_t librarySize,
                                      char *report, std::int32_t reportSize, const char *userName,
                                      const char *password, char *dataSource,
                                      std::int32_t dataSourceSize) = 0;
    virtual std::int32_t getErrorInfo(std::int32_t handle, char *message, std::int32_t messageSize,
                                      char *errorCode) = 0;
    virtual std::int32_t resetErrorInfo(std::int32_t handle) = 0;

    virtual std::int32_t setFilterUsage(std::int32_t handle, std::int32_t usageCharCode) = 0;
    virtual std::int32_t setBeginPage(std::int32_t handle, std::int32_t page) = 0;
    virtual std::int32_t setEndPage(std::int32_t handle, std::int32_t page) = 0;
    virtual std::int32_t setCopies(std::int32_t handle, std::int32_t copies) = 0;
    virtual std::int32_t setDisplayErrors(std::int32_t handle, std::int32_t flag) = 0;
    virtual std::int32_t setDisplayStatus(std::int32_t handle, std::int32_t flag) = 0;
    virtual std::int32_t setPreventEscape(std::int32_t handle, std::int32_t flag) = 0;

    virtual std::int32_t setFilter(std::int32_t handle, const char *filter) = 0;
    virtual std::int32_t setMasterTableName(std::int32_t handle, const char *table) = 0;
    virtual std::int32_t setOutputDest(std::int32_t handle, const char *destination) = 0;
    virtual std::int32_t setPrinter(std::int32_t handle, const char *printer) = 0;
    virtual std::int32_t setOutputFile(std::int32_t handle, const char *fileName) = 0;
    virtual std::int32_t setUserName(std::int32_t handle, const char *userName) = 0;
    virtual std::int32_t setPassword(std::int32_t handle, const char *password) = 0;
    virtual std::int32_t setDataSource(std::int32_t handle, const char *dataSource) = 0;

    virtual std::int32_t setJoinInfo(std::int32_t handle, const char *table, const char *alias,
                                     std::int32_t joinNumber) = 0;
    virtual std::int32_t setUserParam(std::int32_t handle, const char *name, const char *value) = 0;

    virtual std::int32_t getDataSource(std::int32_t handle, char *dataSource,
                                       std::int32_t size) = 0;
    virtual std::int32_t getMasterTableName(std::int32_t handle, char *table,
                                            std::int32_t size) = 0;
    virtual std::int32_t getFilter(std::int32_t handle, char *filter, std::int32_t size) = 0;
    virtual std::int32_t getPrinter(std::int32_t handle, char *printer, std::int32_t size) = 0;
    virtual std::int32_t getOutputDest(std::int32_t handle, char *destination,
                                       std::int32_t size) = 0;

    virtual std::int32_t getFirstJoinInfo(std::int32_t handle, char *table, std::int32_t tableSize,
                                          char *alias, std::int32_t aliasSize) = 0;
    virtual std::int32_t getNextJoinInfo(std::int32_t handle, char *table, std::int32_t tableSize,
                                         char *alias, std::int32_t aliasSize) = 0;

    virtual std::int32_t getFirstFieldName(std::int32_t handle, char *fieldName,
                                           std::int32_t size) = 0;
    virtual std::int32_t getNextFieldName(std::int32_t handle, char *fieldName,
                                          std::int32_t size) = 0;
    virtual std::int32_t getFirstFilteredFieldName(std::int32_t handle, char *fieldName,
                                                   std::int32_t size) = 0;

    virtual std::int32_t execRuntime(std::int32_t handle, std::int32_t waitFlag,
                                     std::int32_t reserved, char *errorCode,
                                     std::int32_t *pageCount, char *message,
                                     std::int32_t messageSize) = 0;

    virtual std::int32_t chooseDataSource(std::int32_t handle, char *dataSource,
                                          std::int32_t size) = 0;
    virtual std::int32_t chooseTable(std::int32_t handle, char *table, std::int32_t tableSize,
                                     char *dataSource, std::int32_t dataSourceSize,
                                     char *databaseName, std::int32_t databaseNameSize) = 0;

    // An addition of our runtime, looked up like checkRuntime (see ttrpt.h): the file the
    // report's output goes to. -1 when the runtime lacks the routine and cannot tell.
    virtual std::int32_t getOutputPath(std::int32_t handle, char *path, std::int32_t size)
    {
        (void)handle;
        (void)path;
        (void)size;
        return -1;
    }

    // Another addition (see ttrpt.h): the index-th file the last run wrote, with its group
    // and mail address when the run was split by group. -2 when the runtime lacks the
    // routine and cannot tell; -1 past the last file.
    virtual std::int32_t getWrittenFile(std::int32_t handle, std::int32_t index, char *path,
                                        std::int32_t pathSize, std::int32_t *split, char *group,
                                        std::int32_t groupSize, std::int32_t *hasMail, char *mailTo,
                                        std::int32_t mailToSize)
    {
        (void)handle, (void)index, (void)path, (void)pathSize, (void)split, (void)group;
        (void)groupSize, (void)hasMail, (void)mailTo, (void)mailToSize;
        return -2;
    }

    virtual std::int32_t endReport(std::int32_t handle) = 0;
    virtual std::int32_t getAPIVersion() = 0;
    virtual std::int32_t endRuntimeInstance() = 0;
};

} // namespace orv
