/*
 * Backs the MariaDB Api table with one process-wide DynamicLibrary, so load() fills g_api once.
 */
#include "mariadbapi.h"

#include "dynamiclibrary.h"

namespace orv::engine::my {
namespace {

Api g_api;

} // namespace

const Api *load(QString *error)
{
    // The run-time name Debian's libmariadb3 installs.
    static DynamicLibrary library(QStringLiteral("MariaDB's client library"), "libmariadb.so.3");
// Expands each listed function into its name string and the address of its g_api member.
#define ORV_MY_ROUTINE(name) {#name, routineSlot(g_api.name)},
    return library.load({ORV_MY_FUNCTIONS(ORV_MY_ROUTINE)}, error) ? &g_api : nullptr;
#undef ORV_MY_ROUTINE
}

const Api &api()
{
    return g_api;
}

} // namespace orv::engine::my
