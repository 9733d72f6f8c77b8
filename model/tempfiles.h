#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <sys/types.h>

namespace orv {

// The temporary files that saves and purges write beside their target before renaming
// them over it: "ORV" and six letters or digits (mkstemp's pattern), mode 0600 for as long
// as they bear that name (the target's mode is given after the rename), so that a leftover
// of a killed process gives nothing away and is always recognised as one.

// Creates an empty temporary file in `folder` (a native path; empty means the current
// folder) with mode 0600, open for writing. Returns the descriptor and sets `path`, or -1
// with errno set.
int createTempFile(const QByteArray &folder, QByteArray &path);

// Removes, from `folder`, leftovers of saves and purges that never finished: regular files
// named as createTempFile names them, owned by this user, with mode 0600 and a single link,
// unchanged for at least `minimumAge`. Links are never followed, and nothing else is
// touched. Returns how many were removed.
int removeStaleTempFiles(const QString &folder,
                         std::chrono::seconds minimumAge = std::chrono::hours(1));

// Writes all of `bytes` to `fd`, past interrupted and partial writes. False with errno set
// when a write failed (EIO when the system wrote nothing and gave no reason).
bool writeAllBytes(int fd, QByteArrayView bytes);

} // namespace orv
