#pragma once

#include <QString>

namespace orv {

// What a set file operation met that the user is to hear of, with its detail. The
// operations of ReportSet hand these to Prompter::tell as they happen (the order of the
// messages is part of opening a set); the words are chosen outside the model
// (setFilePrompt, app/setfileprompts.h).
struct SetFileEvent
{
    enum class Kind {
        NotFound,      // `path` does not exist
        NotAFile,      // `path` is a folder, a pipe or a device (`fileMode`)
        TooLarge,      // `path` is past the set file's size limit
        HeldReadOnly,  // another process holds the file: it opens read-only
        OldFormat,     // read from the 1.0 format; `path` is the title the message shows
        Unrecognized,  // the first line names no format
        ReadFailed,    // the file could not be opened or read; `line` when one line failed
        TooManyItems,  // more items than a set holds (reading a file, or adding an item)
        NotHeld,       // the file could not be held open: the system's `errorNumber`, or
                       // 0 when `path` is no regular file (`fileMode`, 0 when unknown)
        FolderMissing, // saving: the folder `path` does not exist
        NotReplaced,   // saving: the file could not be written (read-only or in use)
        SystemError,   // saving: the system's `errorNumber`
        FileLost,      // saving: the content could not be put in place
    };
    Kind kind = Kind::ReadFailed;
    QString path = {};
    int line = 0; // ReadFailed: the file's line that failed, from 1; 0 for the file as a whole
    int errorNumber = 0;
    unsigned fileMode = 0;
};

} // namespace orv
