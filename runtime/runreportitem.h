#pragma once

#include "writtenfile.h"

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
    bool failed = false; // the item failed (mergeNext keeps it set for a whole set)
    QString errorText;   // why, when the item failed; empty otherwise
    // Of the latest item only: the runtime's error code when it failed (0 when it ran
    // well), and when it started and ended (both the moment it was given up when it did
    // not run).
    int errorCode = 0;
    QDateTime started;
    QDateTime ended;
    // Of the latest item: the file it wrote, as the runtime tells it (absolute; empty when
    // it wrote none), or nullopt when the runtime cannot tell.
    std::optional<QString> outputFile;
    // Of the latest item: every file it wrote as the runtime tells it (one per group of an
    // output split by group); empty when it cannot tell or wrote none.
    QList<WrittenFile> writtenFiles;
    // Of the latest item: its data source as the runtime gave it (a file, a DSN or a URI).
    QString dataSource;
    // Of the latest item: each time it was run, this outcome's own run last (a set run may
    // try an item again after its data source failed). Empty when run outside a set.
    struct Try
    {
        QDateTime started;
        QDateTime ended;
        int errorCode = 0;
        QString errorText;
    };
    QList<Try> tries;
    // The latest item's line and error are in the record already: its data source failed,
    // and the run was cancelled while it waited to try again.
    bool lineLogged = false;

    // The latest item failed (the flag above stays set for the rest of a set).
    bool itemFailed() const { return errorCode != 0 || !errorText.isEmpty(); }

    // Takes the next item's outcome into one that a caller passes through a whole set:
    // everything of the latest item, except that the failed flag is never cleared and the
    // error text is written only when that item failed (the caller empties it first).
    void mergeNext(RunOutcome next);
};

// A file that an item's output must never replace, and how messages name it ("the set
// file", "the set's log").
struct ProtectedFile
{
    QString path;
    QString what;
    QString resolved; // resolvedPath(path), when the caller has it already
};

// A path with its links resolved; a file that does not exist yet resolves through its
// folder. Relative names resolve against the current folder, as the runtime resolves them.
QString resolvedPath(const QString &path);

// How RunReportItem runs an item. With `preview` the report goes to the screen instead of
// the item's destination. An output file that resolves (links followed) to one of
// `protectedFiles` fails the item with code "R" before it runs: the name the runtime will
// write, its placeholders filled in, when the runtime tells it (getOutputPath), else the
// name as the item gives it.
struct ItemRunOptions
{
    bool preview = false;
    QList<ProtectedFile> protectedFiles = {};
};

// Drives the runtime through one item: selects its report, passes every runtime setting
// the item carries, executes it, ends it, and composes the item's log line.
// item.RI_LIBRARY and item.RI_REPORT come back as the library handed them back.
// Unexpected failures (a text too long for its library buffer, a page number out of
// range) are shown through the prompter and end the item as failed.
RunOutcome RunReportItem(RuntimeAccess &access, Prompter &prompter, RunView &view, ReportItem &item,
                         const ItemRunOptions &options = {});

// The steps of RunReportItem, in its order; each runs alone against any runtime.

// Step one: the item's report selected (ClearReportError, SelectRuntimeReport and, for a
// zero handle, the selection's pending error), or why it was not.
struct ItemSelection
{
    std::int32_t handle = 0;
    // A name too long for its buffer: the runtime was not asked.
    QString failure;
    // The runtime selected nothing and has an error pending: LastErrorCode and
    // LastErrorText say why. (A zero handle without one runs on with handle 0.)
    bool refused = false;
};
ItemSelection selectItemReport(RuntimeAccess &access, ReportItem &item);

// Step two: every setting of the item passed to the selected report, up to
// setDisplayErrors, then the check of the output file against the protected files. It
// stops at the first text or number that does not fit its buffer (`failure`).
struct ItemSettings
{
    QString dataSource; // as the runtime holds it (getDataSource), for the log line
    QString queryText;  // the query as the log line shows it after "Q="
    QString parameters; // "Name=Value, ..." as the log line shows them
    QString failure;    // the unexpected failure that stopped the settings
    QString refusal;    // the output would overwrite a protected file: the item fails, "R"
};
ItemSettings applyItemSettings(RuntimeAccess &access, std::int32_t handle, const ReportItem &item,
                               const ItemRunOptions &options);

// Step three: execRuntime between the two status lines and the two run times, then the
// file written and the report's end.
struct ItemExecution
{
    std::int32_t result = 0; // execRuntime's: non-zero = the item succeeded
    QString message;         // the execution message, cut at its zero byte
    QDateTime started;       // RunStarted and RunEnded of this execution
    QDateTime ended;
    std::optional<QString> writtenFile; // as RuntimeAccess::outputPath tells it afterwards
    QList<WrittenFile> writtenFiles;    // as RuntimeAccess::writtenFiles tells them
};
ItemExecution executeItem(RuntimeAccess &access, RunView &view, std::int32_t handle,
                          const QString &description);

// Step four: the item's log line, "times description // data source // Q=query //
// Parameters: list".
QString itemLogLine(const QDateTime &started, const QDateTime &ended, const QString &description,
                    const ItemSettings &settings);

// The message that refuses `outputFile` ("Output file X would overwrite the set file Y"),
// or an empty text when it names none of `inputs` (by path, links followed, or as the
// same file). `written`: the name that will be written when it differs from outputFile
// (placeholders filled in); the message then names both. A name split by group ("{group}")
// is refused when any file it could become is one of `inputs`.
QString protectedOutputConflict(const QString &outputFile, const QList<ProtectedFile> &inputs,
                                const QString &written = QString());

// The times at the head of an item's log line: "m/d/yy hh:nn am/pm-hh:nn am/pm (h:nn:ss) "
// (12-hour clock, lower-case am/pm; the duration drops whole days).
QString runTimesText(const QDateTime &started, const QDateTime &ended);

// Error texts by the runtime's error code.
QString runErrorText(int errorCode, const QString &message);

} // namespace orv
