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

} // namespace orv::engine
