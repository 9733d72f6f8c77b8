#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace orv {

class Prompter;
class RunView;
class RuntimeAccess;
struct ReportItem;

// What running one item hands back to its caller.
struct RunOutcome
{
    QString logLine;     // always written
    bool failed = false; // set when an item fails, never cleared: one flag for a whole set
    QString errorText;   // written only when the item failed; the caller empties it first
    // Of the latest item only: the runtime's error code when it failed (0 when it ran
    // well), and when it started and ended (both the moment it was given up when it did
    // not run).
    int errorCode = 0;
    QDateTime started;
    QDateTime ended;
    // Of the latest item: the file it wrote, as the runtime tells it (absolute; empty when
    // it wrote none), or nullopt when the runtime cannot tell.
    std::optional<QString> outputFile;
    // Of the latest item: its data source as the runtime gave it (a file, a DSN or a URI).
    QString dataSource;

    // The latest item failed (the flag above stays set for the rest of a set).
    bool itemFailed() const { return errorCode != 0 || !errorText.isEmpty(); }
};

// A file that an item's output must never replace, and how messages name it ("the set
// file", "the set's log").
struct ProtectedFile
{
    QString path;
    QString what;
    QString resolved; // ResolvedPath(path), when the caller has it already
};

// A path with its links resolved; a file that does not exist yet resolves through its
// folder. Relative names resolve against the current folder, as the runtime resolves them.
QString ResolvedPath(const QString &path);

// Drives the runtime through one item: selects its report, passes every runtime setting
// the item carries, executes it, ends it, and composes the item's log line. With
// `preview` the report goes to the screen instead of the item's destination.
// item.RI_LIBRARY and item.RI_REPORT come back as the library handed them back.
// Unexpected failures (a text too long for its library buffer, a page number out of
// range) are shown through the prompter and end the item as failed.
// An output file that resolves (links followed) to one of `protectedFiles` fails the item
// with code "R" before it runs: the name the runtime will write, its placeholders filled in,
// when the runtime tells it (getOutputPath), else the name as the item gives it.
void RunReportItem(RuntimeAccess &access, Prompter &prompter, RunView &view, ReportItem &item,
                   bool preview, RunOutcome &outcome,
                   const QList<ProtectedFile> &protectedFiles = {});

// The message that refuses `outputFile` ("Output file X would overwrite the set file Y"),
// or an empty text when it names none of `inputs` (by path, links followed, or as the
// same file). `written`: the name that will be written when it differs from outputFile
// (placeholders filled in); the message then names both.
QString ProtectedOutputConflict(const QString &outputFile, const QList<ProtectedFile> &inputs,
                                const QString &written = QString());

// The times at the head of an item's log line: "m/d/yy hh:nn am/pm-hh:nn am/pm (h:nn:ss) "
// (12-hour clock, lower-case am/pm; the duration drops whole days).
QString RunTimesText(const QDateTime &started, const QDateTime &ended);

// Error texts by the runtime's error code.
QString RunErrorText(int errorCode, const QString &message);

} // namespace orv
