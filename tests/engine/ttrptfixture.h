/*
 * Loads the report runtime as a shared library and binds every routine in the routine list to a
 * function pointer of that routine's own declared type, then wraps the calls the tests repeat:
 * reading error info, choosing a report through fixed-width buffers, and running a report to a
 * destination file. load must succeed before any wrapper is called, because each wrapper calls
 * through pointers that stay null until load resolves them. makeScratch is separate from the
 * library. It builds a SQLite database from the test SQL script and copies the report library into
 * the same temporary folder, so reports.toml and test.sqlite sit side by side.
 */
#pragma once

// The runtime library loaded the way the program loads it (QLibrary, from the build's
// bin folder), plus a scratch folder with the test database and report library.

#include "ttrpt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <sqlite3.h>

// clang-format off
#define ORV_TTRPT_ROUTINES(X)                                                               \
    X(initRuntimeInstance) X(chooseReport) X(getErrorInfo) X(resetErrorInfo)                \
    X(setFilterUsage) X(setBeginPage) X(setEndPage) X(setCopies) X(setDisplayErrors)        \
    X(setDisplayStatus) X(setPreventEscape) X(setFilter) X(setMasterTableName)              \
    X(setOutputDest) X(setPrinter) X(setOutputFile) X(setUserName) X(setPassword)           \
    X(setDataSource) X(setJoinInfo) X(setUserParam) X(getDataSource)                        \
    X(getMasterTableName) X(getFilter) X(getPrinter) X(getOutputDest) X(getFirstJoinInfo)   \
    X(getNextJoinInfo) X(getFirstFieldName) X(getNextFieldName)                             \
    X(getFirstFilteredFieldName) X(execRuntime) X(chooseDataSource) X(chooseTable)          \
    X(endReport) X(getAPIVersion) X(endRuntimeInstance) X(getOutputPath)                   \
    X(setProgressCallback) X(getWrittenFile)
// clang-format on

namespace orv::test {

struct Ttrpt
{
// One member per routine, typed by decltype of the global declaration, so a changed signature in
// ttrpt.h changes the pointer type here as well; each stays null until load resolves it.
#define ORV_DECLARE(name) decltype(&::name) name = nullptr;
    ORV_TTRPT_ROUTINES(ORV_DECLARE)
#undef ORV_DECLARE

    QLibrary library;
    // Names that library.resolve could not find; load reports success only while this stays empty,
    // and the test setup prints them.
    QStringList missing;

    bool load()
    {
        // The folder comes from the ORVANTA_BINDIR macro at build time, so the library must
        // already be built there when the tests run.
        library.setFileName(QStringLiteral(ORVANTA_BINDIR "/libttrpt.so"));
        if (!library.load())
            return false;
// Looks up each routine by its stringized name; a failed lookup leaves that pointer null and
// records the name, and the remaining lookups still run, so one failure lists every missing
// routine at once.
#define ORV_RESOLVE(routine)                                                                       \
    routine = reinterpret_cast<decltype(routine)>(library.resolve(#routine));                      \
    if (!routine)                                                                                  \
        missing << QStringLiteral(#routine);
        ORV_TTRPT_ROUTINES(ORV_RESOLVE)
#undef ORV_RESOLVE
        return missing.isEmpty();
    }

    struct Error
    {
        int32_t pending = 0;
        QByteArray code;
        QString message;
    };

    // pending is getErrorInfo's return value; the code is one byte when its first byte is non-zero
    // after the call, and empty otherwise.
    Error error(int32_t handle, int32_t size = 80)
    {
        // The message is read back up to its first NUL. QByteArray keeps a NUL after its last
        // byte, so the read never goes past size bytes.
        QByteArray message(size, '\x7f');
        char code[2] = {'\x7f', '\x7f'};
        Error e;
        e.pending = getErrorInfo(handle, message.data(), size, code);
        e.code = QByteArray(code, code[0] ? 1 : 0);
        e.message = QString::fromUtf8(message.constData());
        return e;
    }

    // chooseReport with the program's buffer widths; returns the handle.
    int32_t open(const QString &library, const QString &report, const QString &dataSource = {},
                 const QString &user = {}, const QString &password = {},
                 QString *libraryOut = nullptr, QString *reportOut = nullptr)
    {
        // Zero-filled buffers of 255, 255 and 50 bytes. Each copy stops one byte short, so the
        // last byte stays NUL; a 300-byte library path, for example, is cut to 254 bytes.
        QByteArray lib(255, '\0'), rep(255, '\0'), ds(50, '\0');
        const QByteArray l = library.toUtf8(), r = report.toUtf8(), d = dataSource.toUtf8();
        memcpy(lib.data(), l.constData(), size_t(std::min<qsizetype>(l.size(), 254)));
        memcpy(rep.data(), r.constData(), size_t(std::min<qsizetype>(r.size(), 254)));
        memcpy(ds.data(), d.constData(), size_t(std::min<qsizetype>(d.size(), 49)));
        // The tests treat a zero handle as failure and then read error(0) for the reason.
        const int32_t h =
            chooseReport("OrvantaS32", lib.data(), 255, rep.data(), 255, user.toUtf8().constData(),
                         password.toUtf8().constData(), ds.data(), 50);
        // lib and rep are read back after the call, so whatever chooseReport leaves in those
        // buffers is what the out-parameters receive.
        if (libraryOut)
            *libraryOut = QString::fromUtf8(lib.constData());
        if (reportOut)
            *reportOut = QString::fromUtf8(rep.constData());
        return h;
    }

    struct Run
    {
        int32_t ok = 0;
        QByteArray code;
        QString message;
        int32_t pages = 0;
    };

    Run run(int32_t handle, char destination, const QString &file)
    {
        // The destination goes over as a one-character NUL-terminated string, such as "W", "C" or
        // "R".
        const char dest[2] = {destination, 0};
        setOutputDest(handle, dest);
        setOutputFile(handle, file.toUtf8().constData());
        char code[2] = {0, 0};
        QByteArray message(200, '\0');
        Run r;
        // ok is execRuntime's own return value and the page count is written through r.pages. The
        // 200-byte message buffer starts zeroed, so a message the routine never writes reads back
        // as empty.
        r.ok = execRuntime(handle, -1, 0, code, &r.pages, message.data(), 200);
        r.code = QByteArray(code, code[0] ? 1 : 0);
        r.message = QString::fromUtf8(message.constData());
        return r;
    }
};

// The test database and the report library, copied into a scratch folder.
inline bool makeScratch(const QTemporaryDir &dir, QString *error)
{
    QFile sql(QStringLiteral(ORVANTA_TESTDATA "/engine/test.sql"));
    if (!sql.open(QIODevice::ReadOnly)) {
        *error = sql.errorString();
        return false;
    }
    sqlite3 *db = nullptr;
    const QByteArray path = dir.filePath(QStringLiteral("test.sqlite")).toUtf8();
    // Opening creates test.sqlite in the scratch folder. The whole script then goes to one
    // sqlite3_exec call, which runs its statements in order and stops at the first error.
    sqlite3_open(path.constData(), &db);
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql.readAll().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        *error = QString::fromUtf8(message);
    // sqlite3_free accepts null, so this runs whether or not an error message was allocated; the
    // database is closed on both paths before the result is acted on.
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        return false;
    // QFile::copy does not overwrite an existing file, so this needs a scratch folder that does
    // not yet hold reports.toml.
    return QFile::copy(QStringLiteral(ORVANTA_TESTDATA "/engine/reports.toml"),
                       dir.filePath(QStringLiteral("reports.toml")));
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so callers' content checks fail instead
    // of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace orv::test
