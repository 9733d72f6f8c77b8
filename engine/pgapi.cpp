/*
 * Loads the PostgreSQL client library at run time and fills one shared Api table with its
 * functions. load() does this once per process through std::call_once, then returns the table or
 * the first failure. api() returns the same table without loading, so its pointers are filled in
 * only after load() has run. PQsetChunkedRowsMode is optional: it is looked up, but its absence is
 * no error.
 */
#include "pgapi.h"

#include <dlfcn.h>
#include <mutex>

namespace orv::engine::pq {
namespace {

// The run-time name Debian's libpq5 installs.
constexpr char kLibrary[] = "libpq.so.5";

Api g_api;
QString g_error;

void loadOnce()
{
    // Never closed: a connection may outlive any one user of it.
    void *handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        g_error = QStringLiteral("PostgreSQL's client library (%1) cannot be loaded: %2")
                      .arg(QLatin1StringView(kLibrary), QString::fromLocal8Bit(dlerror()));
        return;
    }
    // After the first missing function, complete stays false, so g_error names only that one;
    // later misses still leave null pointers.
    bool complete = true;
#define ORV_PQ_RESOLVE(name)                                                                       \
    g_api.name = reinterpret_cast<decltype(g_api.name)>(dlsym(handle, #name));                     \
    if (!g_api.name && complete) {                                                                 \
        complete = false;                                                                          \
        g_error = QStringLiteral("PostgreSQL's client library (%1) has no %2")                     \
                      .arg(QLatin1StringView(kLibrary), QLatin1StringView(#name));                 \
    }
    ORV_PQ_FUNCTIONS(ORV_PQ_RESOLVE)
#undef ORV_PQ_RESOLVE
    g_api.PQsetChunkedRowsMode = reinterpret_cast<decltype(g_api.PQsetChunkedRowsMode)>(
        dlsym(handle, "PQsetChunkedRowsMode"));
}

} // namespace

const Api *load(QString *error)
{
    static std::once_flag once;
    std::call_once(once, loadOnce);
    // g_error is written only inside loadOnce, so every call after the first sees the same
    // outcome.
    if (!g_error.isEmpty()) {
        if (error)
            *error = g_error;
        return nullptr;
    }
    return &g_api;
}

const Api &api()
{
    return g_api;
}

} // namespace orv::engine::pq
