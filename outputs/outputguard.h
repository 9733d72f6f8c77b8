#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orv::engine {

// A file that a report reads, which its output must never replace.
struct ReportInput
{
    QString path;
    QString what; // how the refusal names it: "the report library"
};

// Why the output file at outputPath (absolute) must not be written, or nullopt when it
// may be. Refused: a path that resolves (after symbolic links) to one of the inputs; a
// folder, device, pipe or socket; a file that a running program holds locked, as
// Orvanta and orvanta-run lock the set file they have open. A file or folder that does
// not exist passes: the writer says what it cannot create. The message fits the run's
// message buffer.
std::optional<QString> refuseOutputFile(const QString &outputPath,
                                        const QList<ReportInput> &inputs);

// Output files are written to a temporary file beside them and renamed into place; the
// temporary file's name is the output's name and seven more bytes, so a name may be at
// most this much shorter than the file system allows (255 bytes: at most 248).
inline constexpr int kTemporaryNameExtra = 7;

// Why no output file can be put at outputPath (absolute) the way outputs are written, or
// nullopt when it can: its folder is missing or no folder, its name is too long for the
// temporary file beside it, or no file can be made in the folder (no permission, a
// read-only file system). The run and the check ask alike, before anything is fetched.
// Nothing is left behind: the folder is probed with an unnamed file. The message names
// the system's reason and fits the run's message buffer.
std::optional<QString> unwritableOutputFile(const QString &outputPath);

} // namespace orv::engine
