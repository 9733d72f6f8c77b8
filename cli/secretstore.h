#pragma once

// The mail password in the user's secret store: the Secret Service of the session (GNOME
// Keyring, KWallet and others), reached through libsecret. That library and its GLib are
// linked by liborvanta-secret.so only, which the runner loads from its own folder or
// ../lib/orvanta/ when it needs the password: a runner without the module, without
// libsecret or without a session bus (cron) falls back to the settings file.

#include <QString>
#include <optional>

namespace orv::cli {

// The module's side. Changed only together with kSecretModuleVersion.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // Stores the password under `label` (what the store's own tools show), replacing the
    // one stored before. Empty on success, else why not.
    virtual QString store(const QString &label, const QString &password) = 0;
    // The stored password; nothing when none is stored (*error empty) or when the store
    // cannot give it (*error says why: no session bus, no Secret Service, locked). Never
    // asks to unlock the store: a run has nobody to answer.
    virtual std::optional<QString> lookup(QString *error) = 0;
    // Removes the stored password. Empty on success, else why not.
    virtual QString clear() = 0;
};

inline constexpr int kSecretModuleVersion = 1;
inline constexpr char kSecretModuleEntry[] = "orvantaSecretModule";
inline constexpr char kSecretModuleFile[] = "liborvanta-secret.so";
using SecretModuleEntry = SecretStore *(*)(int version);

// The runner's side (secretstore.cpp): the store, loaded on the first call; nullptr, with
// the reason in *error, when the module or libsecret cannot be loaded.
SecretStore *secretStore(QString *error);

} // namespace orv::cli
