#pragma once

#include <QString>
#include <optional>

namespace orv::cli {

// Where the mail password lives: the session's secret store when one is reachable
// (secretstore.h), else the Mail section of the settings file, scrambled, in a file that
// only its owner may read (0600). The scramble only hides the password from a glance.

// Makes the settings file at `path` private (0600) before a password is written to it:
// created empty when missing, its mode changed when it exists. QSettings then writes the
// file through a temporary file that takes the existing file's mode, so later writes (the
// program's own at exit) keep it private. False, with the reason in *error, when it
// cannot be done.
bool makeSettingsPrivate(const QString &path, QString *error);

// The password kept in the secret store, when the settings file holds none: nothing with
// *error empty when none is stored there, nothing with the reason when the store cannot be
// reached.
std::optional<QString> storedMailPassword(QString *error);

} // namespace orv::cli
