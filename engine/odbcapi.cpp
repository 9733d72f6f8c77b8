/*
 * Loads the unixODBC driver manager at run time and fills one shared table of its function
 * pointers. The first call to load() opens the library and resolves each name listed by
 * ORV_ODBC_FUNCTIONS. Later calls, from any thread, only report the stored outcome. If the library
 * cannot be opened, or any name is missing, load() returns null with that one error text.
 */
#include "odbcapi.h"

#include <dlfcn.h>
#include <mutex>

namespace orv::engine::odbc {
namespace {

// The driver manager's run-time name (unixODBC); what Debian's libodbc2 installs.
constexpr char kLibrary[] = "libodbc.so.2";

Api g_api;
QString g_error;

void loadOnce()
{
    // Never closed: drivers it loads stay in use until the process ends.
    void *handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        g_error = QStringLiteral("The ODBC driver manager (%1) cannot be loaded: %2")
                      .arg(QLatin1StringView(kLibrary), QString::fromLocal8Bit(dlerror()));
        return;
    }
    bool complete = true;
// Resolving goes on after a missing name, but only the first missing name goes into the error.
#define ORV_ODBC_RESOLVE(name)                                                                     \
    g_api.name = reinterpret_cast<decltype(g_api.name)>(dlsym(handle, #name));                     \
    if (!g_api.name && complete) {                                                                 \
        complete = false;                                                                          \
        g_error = QStringLiteral("The ODBC driver manager (%1) has no %2")                         \
                      .arg(QLatin1StringView(kLibrary), QLatin1StringView(#name));                 \
    }
    ORV_ODBC_FUNCTIONS(ORV_ODBC_RESOLVE)
#undef ORV_ODBC_RESOLVE
}

} // namespace

const Api *load(QString *error)
{
    static std::once_flag once;
    std::call_once(once, loadOnce);
    if (!g_error.isEmpty()) {
        if (error)
            *error = g_error;
        return nullptr;
    }
    return &g_api;
}

// Returns the table without running load() or checking its outcome.
const Api &api()
{
    return g_api;
}

} // namespace orv::engine::odbc
