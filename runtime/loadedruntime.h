#pragma once

#include "runtimeapi.h"
#include "ttrpt.h"

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <functional>

// Every routine of ttrpt.h, in the header's order. The loader resolves each one; a library
// that lacks any of them (the declared-never-called ones included) cannot be reached.
// clang-format off
#define ORV_TTRPT_ROUTINES(X)                                                                \
    X(initRuntimeInstance) X(chooseReport) X(getErrorInfo) X(resetErrorInfo)                  \
    X(setFilterUsage) X(setBeginPage) X(setEndPage) X(setCopies) X(setDisplayErrors)          \
    X(setDisplayStatus) X(setPreventEscape) X(setFilter) X(setMasterTableName)                \
    X(setOutputDest) X(setPrinter) X(setOutputFile) X(setUserName) X(setPassword)             \
    X(setDataSource) X(setJoinInfo) X(setUserParam) X(getDataSource) X(getMasterTableName)   \
    X(getFilter) X(getPrinter) X(getOutputDest) X(getFirstJoinInfo) X(getNextJoinInfo)        \
    X(getFirstFieldName) X(getNextFieldName) X(getFirstFilteredFieldName) X(execRuntime)      \
    X(chooseDataSource) X(chooseTable) X(endReport) X(getAPIVersion) X(endRuntimeInstance)
// clang-format on

namespace orv {

// What the user is told when the runtime cannot be reached (the desktop program and the
// runner show the same words).
QString runtimeUnreachableMessage();

// The runtime library loaded from disk. Where it looks, in order: the file named by the
// ORVANTA_RUNTIME environment variable when that is set (and nowhere else then); else
// libttrpt.so in the program's folder; else ../lib/orvanta/libttrpt.so from there.
// A missing file or a missing routine means the runtime cannot be reached; errorString()
// then says which, for diagnostics.
class LoadedRuntime final : public RuntimeApi
{
public:
    LoadedRuntime();
    ~LoadedRuntime() override;
    Q_DISABLE_COPY_MOVE(LoadedRuntime)

    // The files to try, in order (see the class comment).
    static QStringList candidatePaths();
    // The same, for a program in `programFolder`: usable before the application exists.
    static QStringList candidatePaths(const QString &programFolder);

    // Loads the first candidate that exists. False when none exists, the file cannot be
    // loaded, or a routine is missing; nothing stays loaded then.
    bool load();
    // Loads exactly this file.
    bool loadFile(const QString &path);

    bool isLoaded() const { return m_loaded; }
    QString fileName() const { return m_library.fileName(); }
    QString errorString() const { return m_error; }

    // From now on execRuntime calls the runtime's checkRuntime instead (orvanta-run
    // --check; see ttrpt.h): each item goes its run's way until its statement is prepared.
    // False when this runtime has no checkRuntime.
    bool checkInsteadOfRunning();
    // Hands the runtime the program's row counter (hostprogress.h) through its
    // setProgressCallback. False when the runtime has none: it then shows no count.
    bool setProgressCallback(OrvRunProgress callback);
    // A report renamed in the designer: the library's absolute path, the old and new name.
    using ReportRenamed =
        std::function<void(const QString &library, const QString &oldName, const QString &newName)>;
    // Opens the runtime's report designer (designReport in ttrpt.h) and returns when it
    // closes; renamed is called after each save for each report renamed. False with *error
    // set when the runtime has no designer or it could not open.
    bool designReport(const QString &library, const QString &report, const ReportRenamed &renamed,
                      QString *error);
    // Hands the runtime renamed for the reports renamed in a designer window that it opens
    // by itself, such as the one of its report chooser's "Edit..." (setReportRenamedCallback
    // in ttrpt.h); an empty one takes it back. False when the runtime has no such routine:
    // those renames are then not told.
    bool setReportRenamedCallback(ReportRenamed renamed);
    // What the report last checked needs of a person or a printer (empty: nothing).
    QString checkNeeds() const { return m_checkNeeds; }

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
    std::int32_t getOutputPath(std::int32_t handle, char *path, std::int32_t size) override;
    std::int32_t getWrittenFile(std::int32_t handle, std::int32_t index, char *path,
                                std::int32_t pathSize, std::int32_t *split, char *group,
                                std::int32_t groupSize, std::int32_t *hasMail, char *mailTo,
                                std::int32_t mailToSize) override;
    std::int32_t endReport(std::int32_t handle) override;
    std::int32_t getAPIVersion() override;
    std::int32_t endRuntimeInstance() override;

private:
    void unload();

    QLibrary m_library;
    bool m_loaded = false;
    QString m_error;
    decltype(&::checkRuntime) m_checkRuntime = nullptr; // set: execRuntime checks
    // Optional: older runtimes lack it, and getOutputPath answers -1 then.
    decltype(&::getOutputPath) m_getOutputPath = nullptr;
    // Optional as well: getWrittenFile answers -2 without it.
    decltype(&::getWrittenFile) m_getWrittenFile = nullptr;
    QString m_checkNeeds;
    // The program's routine for renames; the runtime holds its address as the context.
    ReportRenamed m_renamed;

#define ORV_TTRPT_POINTER(name) decltype(&::name) m_##name = nullptr;
    ORV_TTRPT_ROUTINES(ORV_TTRPT_POINTER)
#undef ORV_TTRPT_POINTER
};

} // namespace orv
