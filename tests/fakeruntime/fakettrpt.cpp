// A scripted stand-in for the runtime library, to test the loader and orvanta-run end to
// end. It exports every routine of ttrpt.h (the FAKETTRPT_WITHOUT_ENDREPORT variant lacks
// endReport). Script: the file named by FAKETTRPT_SCRIPT, one line per report,
//     report name|outcome|code|message
// where outcome is "ok" (runs well), "fail" (execRuntime fails with code and message) or
// "noselect" (chooseReport fails and leaves code and message pending for handle 0) or
// "wait" (a long report: execRuntime turns the Qt event loop, as the runtime does while it
// works, until the caller ends the report, which cancels it, or 60 seconds have passed).
// Reports without a line run well. Each line's data source is "FakeDB".
// When FAKETTRPT_CALLS names a file, every call's routine name is appended to it.
#include "ttrpt.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Defaults describe a report that runs well, which is what unscripted reports and unknown handles
// get.
struct Line
{
    std::string outcome = "ok";
    std::string code;
    std::string message;
};

// The script is read on the first call only; an unset variable or an unreadable file leaves the
// map empty, so every report runs well.
std::map<std::string, Line> &script()
{
    static std::map<std::string, Line> lines;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        const char *path = std::getenv("FAKETTRPT_SCRIPT");
        if (FILE *file = path ? std::fopen(path, "r") : nullptr) {
            char buffer[1024];
            while (std::fgets(buffer, sizeof buffer, file)) {
                std::string text(buffer);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                std::string fields[4];
                size_t start = 0;
                for (int i = 0; i < 4; ++i) {
                    // Only the first three bars split fields, so the message keeps any later bars:
                    // "R|fail|E|a|b" gives the message "a|b". A missing field stays empty.
                    const size_t bar = i < 3 ? text.find('|', start) : std::string::npos;
                    fields[i] = text.substr(start, bar == std::string::npos ? bar : bar - start);
                    if (bar == std::string::npos)
                        break;
                    start = bar + 1;
                }
                // A later line for the same report name replaces an earlier one.
                lines[fields[0]] = Line{fields[1], fields[2], fields[3]};
            }
            std::fclose(file);
        }
    }
    return lines;
}

// Live handles and their report names; endReport erases an entry, and the "wait" loop in
// execRuntime watches for that.
std::map<int32_t, std::string> g_reportOfHandle;
// Handles start at 1 because chooseReport returns 0 for a failed selection.
int32_t g_nextHandle = 1;
// Set by a "noselect" selection and cleared by the next successful one; getErrorInfo reads it for
// handle 0.
Line g_selectError;

void trace(const char *name)
{
    const char *path = std::getenv("FAKETTRPT_CALLS");
    // The file is opened for appending on each call, so names accumulate across calls and
    // processes.
    if (FILE *file = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(file, "%s\n", name);
        std::fclose(file);
    }
}

// Copies at most size - 1 bytes and always terminates; with size 4, "FakeDB" becomes "Fak". A null
// buffer or non-positive size writes nothing.
void fill(char *buffer, int32_t size, const std::string &value)
{
    if (!buffer || size <= 0)
        return;
    const size_t n = std::min(value.size(), size_t(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

Line lineOf(int32_t handle)
{
    const auto report = g_reportOfHandle.find(handle);
    if (report == g_reportOfHandle.end())
        return Line{};
    const auto line = script().find(report->second);
    return line == script().end() ? Line{} : line->second;
}

// Writes one character and a terminator, so the buffer needs two bytes; an empty value writes an
// empty string.
void setCode(char *code, const std::string &value)
{
    if (code) {
        code[0] = value.empty() ? '\0' : value[0];
        code[1] = '\0';
    }
}

} // namespace

// __func__ is the enclosing function's name, so each stub records its own routine name.
#define TRACE() trace(__func__)

extern "C" {

// The stubs stay one line each, so the list reads as the interface.
// clang-format off
int32_t initRuntimeInstance(void) { TRACE(); return -1; }

int32_t chooseReport(const char *, char *library, int32_t librarySize, char *report,
                     int32_t reportSize, const char *, const char *, char *dataSource,
                     int32_t dataSourceSize)
{
    TRACE();
    (void)library;
    (void)librarySize;
    (void)reportSize;
    (void)dataSource;
    (void)dataSourceSize;
    // Only the report name is used; the other buffers are left untouched.
    const std::string name(report ? report : "");
    const auto line = script().find(name);
    if (line != script().end() && line->second.outcome == "noselect") {
        g_selectError = line->second;
        return 0;
    }
    g_selectError = Line{};
    const int32_t handle = g_nextHandle++;
    g_reportOfHandle[handle] = name;
    return handle;
}

int32_t getErrorInfo(int32_t handle, char *message, int32_t messageSize, char *errorCode)
{
    TRACE();
    // Only handle 0 with a pending code reports an error, returning -1; the error stays pending
    // until the next chooseReport.
    if (handle != 0 || g_selectError.code.empty())
        return 0;
    fill(message, messageSize, g_selectError.message);
    setCode(errorCode, g_selectError.code);
    return -1;
}

int32_t resetErrorInfo(int32_t) { TRACE(); return 0; }
int32_t setFilterUsage(int32_t, int32_t) { TRACE(); return 0; }
int32_t setBeginPage(int32_t, int32_t) { TRACE(); return 0; }
int32_t setEndPage(int32_t, int32_t) { TRACE(); return 0; }
int32_t setCopies(int32_t, int32_t) { TRACE(); return 0; }
int32_t setDisplayErrors(int32_t, int32_t) { TRACE(); return 0; }
int32_t setDisplayStatus(int32_t, int32_t) { TRACE(); return 0; }
int32_t setPreventEscape(int32_t, int32_t) { TRACE(); return 0; }
int32_t setFilter(int32_t, const char *) { TRACE(); return 0; }
int32_t setMasterTableName(int32_t, const char *) { TRACE(); return 0; }
int32_t setOutputDest(int32_t, const char *) { TRACE(); return 0; }
int32_t setPrinter(int32_t, const char *) { TRACE(); return 0; }
int32_t setOutputFile(int32_t, const char *) { TRACE(); return 0; }
int32_t setUserName(int32_t, const char *) { TRACE(); return 0; }
int32_t setPassword(int32_t, const char *) { TRACE(); return 0; }
int32_t setDataSource(int32_t, const char *) { TRACE(); return 0; }
int32_t setJoinInfo(int32_t, const char *, const char *, int32_t) { TRACE(); return 0; }
int32_t setUserParam(int32_t, const char *, const char *) { TRACE(); return 0; }

int32_t getDataSource(int32_t, char *dataSource, int32_t size)
{
    TRACE();
    fill(dataSource, size, "FakeDB");
    return 0;
}

int32_t getMasterTableName(int32_t, char *table, int32_t size)
{
    TRACE();
    fill(table, size, "");
    return 0;
}

int32_t getFilter(int32_t, char *filter, int32_t size)
{
    TRACE();
    fill(filter, size, "");
    return 0;
}

int32_t getPrinter(int32_t, char *printer, int32_t size) { TRACE(); fill(printer, size, ""); return 0; }
// The output destination always reads back as "P".
int32_t getOutputDest(int32_t, char *dest, int32_t size) { TRACE(); fill(dest, size, "P"); return 0; }

// Both join routines return -1 with empty table and alias.
int32_t getFirstJoinInfo(int32_t, char *table, int32_t tableSize, char *alias, int32_t aliasSize)
{
    TRACE();
    fill(table, tableSize, "");
    fill(alias, aliasSize, "");
    return -1;
}

int32_t getNextJoinInfo(int32_t, char *table, int32_t tableSize, char *alias, int32_t aliasSize)
{
    TRACE();
    fill(table, tableSize, "");
    fill(alias, aliasSize, "");
    return -1;
}

int32_t getFirstFieldName(int32_t, char *name, int32_t size) { TRACE(); fill(name, size, ""); return 0; }
int32_t getNextFieldName(int32_t, char *name, int32_t size) { TRACE(); fill(name, size, ""); return 0; }
int32_t getFirstFilteredFieldName(int32_t, char *name, int32_t size) { TRACE(); fill(name, size, ""); return 0; }

int32_t execRuntime(int32_t handle, int32_t, int32_t, char *errorCode, int32_t *pageCount,
                    char *message, int32_t messageSize)
{
    TRACE();
    const Line line = lineOf(handle);
    // Handle 0 fails with code R; a "fail" line fails with its scripted code and message; both
    // report 0 pages and return 0.
    if (handle == 0 || line.outcome == "fail") {
        setCode(errorCode, handle == 0 ? std::string("R") : line.code);
        fill(message, messageSize, handle == 0 ? std::string("No report.") : line.message);
        if (pageCount)
            *pageCount = 0;
        return 0;
    }
    if (line.outcome == "wait") {
        // 6000 rounds of 10 ms make the 60 seconds. Turning the event loop lets the caller end the
        // report, and the loop stops as soon as endReport removes the handle.
        for (int i = 0; i < 6000 && g_reportOfHandle.count(handle); ++i) {
            QCoreApplication::processEvents();
            ::usleep(10000);
        }
        if (!g_reportOfHandle.count(handle)) {
            setCode(errorCode, "C");
            fill(message, messageSize, "Cancelled after 0 rows");
            return 0;
        }
    }
    // Success reports one page and returns -1; a "wait" report that is never ended also reaches
    // this point.
    if (pageCount)
        *pageCount = 1;
    return -1;
}

int32_t chooseDataSource(int32_t, char *, int32_t) { TRACE(); return 0; }
int32_t chooseTable(int32_t, char *, int32_t, char *, int32_t, char *, int32_t) { TRACE(); return 0; }

#ifndef FAKETTRPT_WITHOUT_ENDREPORT
int32_t endReport(int32_t handle)
{
    TRACE();
    // Erasing an unknown handle does nothing.
    g_reportOfHandle.erase(handle);
    return 0;
}
#endif

int32_t getAPIVersion(void) { TRACE(); return 100; }
int32_t endRuntimeInstance(void) { TRACE(); return 0; }

// clang-format on

} // extern "C"
