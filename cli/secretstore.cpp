/*
 * Loads the secret module on the first call to secretStore and keeps the result for the rest of
 * the process. runnerModulePath finds the file, dlopen loads it, dlsym finds the entry point, and
 * the entry is called with kSecretModuleVersion. Any failure is kept as a message and handed to
 * every later caller, so the load is never tried twice.
 */
#include "secretstore.h"

#include "runnermodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

struct LoadedStore
{
    SecretStore *store = nullptr;
    QString error;
};

LoadedStore loadStore()
{
    const QString name = QLatin1StringView(kSecretModuleFile);
    const QString path = runnerModulePath(name);
    if (path.isEmpty())
        return {nullptr, name + u" is neither beside the program nor in ../lib/orvanta/"_s};
    // Never closed: GLib, once loaded, does not unload cleanly.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, QString::fromLocal8Bit(dlerror())};
    const auto entry = reinterpret_cast<SecretModuleEntry>(dlsym(handle, kSecretModuleEntry));
    // A missing entry symbol and a module that refuses this version both end here, with the same
    // message.
    SecretStore *store = entry ? entry(kSecretModuleVersion) : nullptr;
    if (!store)
        return {nullptr, u"%1 was built for another version of the runner"_s.arg(path)};
    return {store, {}};
}

} // namespace

SecretStore *secretStore(QString *error)
{
    // A function-local static is initialised once, even across threads, so every call shares one
    // load attempt.
    static const LoadedStore loaded = loadStore();
    if (!loaded.store)
        *error = loaded.error;
    return loaded.store;
}

} // namespace orv::cli
