/*
 * The report runtime library interface (libttrpt.so).
 *
 * The program drives the report runtime only through these routines. Conventions:
 *  - integers are 32-bit; a flag passes -1 for true and 0 for false;
 *  - texts are zero-terminated byte strings in UTF-8; widths are counted in bytes;
 *  - an output text lands in a caller-owned buffer whose size in bytes follows it; the
 *    library writes at most size - 1 bytes and a terminating zero, and never past size;
 *  - report handle 0 means "no report"; every routine but initRuntimeInstance,
 *    chooseReport, getAPIVersion and endRuntimeInstance takes the handle first;
 *  - an error code is one character, written to a caller buffer of at least 2 bytes
 *    (the character and a zero): "C" cancelled, "J" invalid parameter or join,
 *    "R" report could not complete, "I" end of a join list, "L" library missing or
 *    unreadable, "N" report not in the library, "D" data source cannot be opened.
 *
 * Every routine may be called from the GUI thread only.
 */
#pragma once

#include "hostprogress.h"

#include <stdint.h>

#if defined(_WIN32)
#define TTRPT_API __declspec(dllexport)
#else
#define TTRPT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TTRPT_TRUE (-1)
#define TTRPT_FALSE 0

/* Once per program run, before any other routine. Returns non-zero on success. */
TTRPT_API int32_t initRuntimeInstance(void);

/* Opens a report of a library and returns its handle, 0 on failure (getErrorInfo with
 * handle 0 tells why). library and report are in/out: they come back holding the
 * library and report opened. With an empty report name the user picks a report in a
 * dialog (no dialog without a widget application: the call fails with "C").
 * dataSource overrides the report's saved data source when not empty; userName and
 * password are used to log in to it. */
TTRPT_API int32_t chooseReport(const char *appTitle, char *library, int32_t librarySize,
                               char *report, int32_t reportSize, const char *userName,
                               const char *password, char *dataSource, int32_t dataSourceSize);

/* Non-zero while an error is pending for the handle (handle 0: the error of the last
 * failed chooseReport). message receives the text, errorCode the one-character code.
 * Reading an error does not clear it; resetErrorInfo does. */
TTRPT_API int32_t getErrorInfo(int32_t handle, char *message, int32_t messageSize, char *errorCode);
TTRPT_API int32_t resetErrorInfo(int32_t handle);

/* Settings for the next execRuntime. Results of the void-like setters are 0 on success. */
TTRPT_API int32_t setFilterUsage(int32_t handle, int32_t usageCharCode);
TTRPT_API int32_t setBeginPage(int32_t handle, int32_t page);
TTRPT_API int32_t setEndPage(int32_t handle, int32_t page);
TTRPT_API int32_t setCopies(int32_t handle, int32_t copies);
TTRPT_API int32_t setDisplayErrors(int32_t handle, int32_t flag);
TTRPT_API int32_t setDisplayStatus(int32_t handle, int32_t flag);
TTRPT_API int32_t setPreventEscape(int32_t handle, int32_t flag);

TTRPT_API int32_t setFilter(int32_t handle, const char *filter);          /* up to 2000 */
TTRPT_API int32_t setMasterTableName(int32_t handle, const char *table);  /* up to 50 */
TTRPT_API int32_t setOutputDest(int32_t handle, const char *destination); /* 1 character */
TTRPT_API int32_t setPrinter(int32_t handle, const char *printer);        /* up to 100 */
TTRPT_API int32_t setOutputFile(int32_t handle, const char *fileName);    /* up to 255 */
TTRPT_API int32_t setUserName(int32_t handle, const char *userName);
TTRPT_API int32_t setPassword(int32_t handle, const char *password);
TTRPT_API int32_t setDataSource(int32_t handle, const char *dataSource);

/* Replaces the table of the join with this alias; joinNumber counts from 1.
 * Non-zero on failure (code "J"). */
TTRPT_API int32_t setJoinInfo(int32_t handle, const char *table, const char *alias,
                              int32_t joinNumber);
/* Sets a declared user parameter. Non-zero on failure (code "J"). */
TTRPT_API int32_t setUserParam(int32_t handle, const char *name, const char *value);

TTRPT_API int32_t getDataSource(int32_t handle, char *dataSource, int32_t size);
/* Non-zero on failure. */
TTRPT_API int32_t getMasterTableName(int32_t handle, char *table, int32_t size);
TTRPT_API int32_t getFilter(int32_t handle, char *filter, int32_t size);
TTRPT_API int32_t getPrinter(int32_t handle, char *printer, int32_t size);
TTRPT_API int32_t getOutputDest(int32_t handle, char *destination, int32_t size);

/* Walk the report's joins, one per call. Return 0 with a join; non-zero with code "I"
 * pending when the list has ended. */
TTRPT_API int32_t getFirstJoinInfo(int32_t handle, char *table, int32_t tableSize, char *alias,
                                   int32_t aliasSize);
TTRPT_API int32_t getNextJoinInfo(int32_t handle, char *table, int32_t tableSize, char *alias,
                                  int32_t aliasSize);

/* Walk the field names: the master table's columns, then ALIAS.COLUMN for each join.
 * Non-zero while a name came. */
TTRPT_API int32_t getFirstFieldName(int32_t handle, char *fieldName, int32_t size);
TTRPT_API int32_t getNextFieldName(int32_t handle, char *fieldName, int32_t size);
TTRPT_API int32_t getFirstFilteredFieldName(int32_t handle, char *fieldName, int32_t size);

/* Runs the report. waitFlag is -1 (return when done), reserved is 0. Returns non-zero on
 * success; else errorCode and message tell why. pageCount receives the pages produced
 * (callers may ignore it). The event loop of a running application keeps turning. */
TTRPT_API int32_t execRuntime(int32_t handle, int32_t waitFlag, int32_t reserved, char *errorCode,
                              int32_t *pageCount, char *message, int32_t messageSize);

/* Not a routine of the runtime interface but an addition of this runtime, looked up by
 * those who use it (orvanta-run --check); a runtime without it cannot check.
 * Goes the way of execRuntime until the report's statement is prepared and stops there:
 * the library, the report, the data source, every table and field, the filter as the run
 * combines it, the parameters and joins are checked; nothing is fetched, written, printed,
 * shown or asked. Returns non-zero when the run would get that far; else errorCode and
 * message tell why, as execRuntime's would. needs receives what only a person or a
 * printer can give the run (a "?" query or destination, the preview, a printer queue),
 * empty when nothing. */
TTRPT_API int32_t checkRuntime(int32_t handle, char *errorCode, char *message, int32_t messageSize,
                               char *needs, int32_t needsSize);

/* Not a routine of the runtime interface either, but an addition of this runtime, looked up
 * by those who use it (orvanta, orvanta-run); a runtime without it cannot tell.
 * The file the report's output goes to, absolute, with the placeholders of its name
 * ({date}, {param:NAME} ...) filled in. Before execRuntime: the file that the next
 * execRuntime (or checkRuntime) will write; the first call fixes the moment that {date}
 * and {time} take, and that run takes the same one, so the name given is the name
 * written. After execRuntime: the file that run wrote, empty when it wrote none (it
 * failed, or its destination writes no file). Setting the output file, the destination or
 * a parameter starts over.
 * Returns the path's length in bytes; 0 when there is no file (the destination writes
 * none, is asked for when the report runs, or the name cannot be filled in: execRuntime
 * says why). A result of size or more means that path was too small and holds the path
 * cut. Pending errors are left as they are. */
TTRPT_API int32_t getOutputPath(int32_t handle, char *path, int32_t size);

/* An addition of this runtime as well, looked up by those who use it (orvanta-run); a
 * runtime without it cannot tell more than getOutputPath does.
 * After execRuntime: the index-th file (from 0) that run wrote, in the order it wrote them;
 * a run that failed tells the files it wrote before it failed. An output name holding
 * {group} writes one file per value of the report's outermost group: split receives 1 for
 * such a file (0 for the one file of a run that is not split), group the group's value as
 * text (empty for NULL), and mailTo the address that the report's burst_mail field holds
 * for the group; hasMail receives 1 when the report names such a field (mailTo may still
 * be empty), else 0. split and hasMail may be null.
 * Returns the path's length in bytes (a result of pathSize or more: path was too small
 * and holds the path cut), or -1 when the run wrote no such file. */
TTRPT_API int32_t getWrittenFile(int32_t handle, int32_t index, char *path, int32_t pathSize,
                                 int32_t *split, char *group, int32_t groupSize, int32_t *hasMail,
                                 char *mailTo, int32_t mailToSize);

/* An addition of this runtime as well, looked up by those who use it (orvanta-run): the
 * row counter of a program without windows (hostprogress.h), called while each later run
 * fetches its rows when its status display is on. A null callback takes it back. The
 * runtime calls none while a widget application loaded it (that gets the progress window). */
TTRPT_API void setProgressCallback(OrvRunProgress callback);

/* An addition of this runtime, looked up by those who use it (orvanta, orvanta-designer); a
 * runtime without it has no designer. Opens the report designer, a modal window of the
 * runtime, on report of library (an empty library: a new, unsaved one; an empty report: its
 * first) and returns when the window closes. After each save, renamed (when not null) is
 * called with context for every report of that library renamed since it was opened or last
 * saved (library as an absolute path, then the old and the new name), so that the program
 * can carry the new name into what names the old one; a null renamed leaves them to the
 * routine given to setReportRenamedCallback. Needs a widget application.
 * Returns non-zero when the designer opened; else errorCode and message tell why ("C"
 * without a widget application, "R" when the runtime's windows cannot be loaded). */
typedef void (*OrvReportRenamed)(void *context, const char *library, const char *oldName,
                                 const char *newName);
TTRPT_API int32_t designReport(const char *library, const char *report, OrvReportRenamed renamed,
                               void *context, char *errorCode, char *message, int32_t messageSize);

/* An addition of this runtime as well, looked up by those who use it (orvanta): callback is
 * called with context, as designReport's renamed, for every report renamed in a designer
 * window that the runtime opens without a callback of its own: the one the report chooser's
 * "Edit..." opens (chooseReport, or any routine given an empty report name), and
 * designReport's when its renamed is null. A null callback takes it back. */
TTRPT_API void setReportRenamedCallback(OrvReportRenamed callback, void *context);

/* Dialogs of the runtime. Non-zero when the user chose; 0 on cancel (code "C"). */
TTRPT_API int32_t chooseDataSource(int32_t handle, char *dataSource, int32_t size);
TTRPT_API int32_t chooseTable(int32_t handle, char *table, int32_t tableSize, char *dataSource,
                              int32_t dataSourceSize, char *databaseName, int32_t databaseNameSize);

/* Ends a report; ending an ended or unknown handle has no effect. */
TTRPT_API int32_t endReport(int32_t handle);

/* Version of this interface, as major * 100 + minor. */
TTRPT_API int32_t getAPIVersion(void);

/* Once at shutdown; ends every report still open. */
TTRPT_API int32_t endRuntimeInstance(void);

#ifdef __cplusplus
}
#endif
