#pragma once

#include <QString>
#include <cstdint>

namespace orv {

// What an operation on a set's run log met, with its detail. The log's operations
// (log/runlog.h) return these or hand them to Prompter::tell as they happen; the words are
// chosen outside the log (logPrompt, app/logprompts.h).
struct LogEvent
{
    enum class Kind {
        NotWritable,   // no record can be appended to the log `path` (`reason`)
        RecordLost,    // the record did not go to the log `path` (`reason`); with
                       // `leftErrorNumber` a part of it stays at the log's end
        LogMissing,    // the log `path` to show does not exist
        ViewerMissing, // the `viewer` setting names no program
        ViewerFailed,  // the viewer could not start: the system's `errorNumber`
        PurgeQuestion, // whether to cut the log `path` from `size` to `target` bytes
        PurgeFailed,   // the log `path` was not cut and is as it was (`reason`)
    };
    // Why a log could not be written or replaced.
    enum class Reason {
        SystemError,    // the system's `errorNumber`
        SymbolicLink,   // `path` is a symbolic link: a log is never written or replaced
                        // through one
        NotRegularFile, // `path` is a pipe, a folder or a device
    };
    Kind kind = Kind::RecordLost;
    QString path = {};
    Reason reason = Reason::SystemError;
    int errorNumber = 0;
    int leftErrorNumber = 0; // RecordLost: why the part written could not be cut off again
    std::int64_t size = 0;
    std::int64_t target = 0;
    QString viewer = {};
};

} // namespace orv
