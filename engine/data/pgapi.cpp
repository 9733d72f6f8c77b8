/*
 * Loads libpq once into one shared table of function pointers; load() returns that table or
 * nullptr, and api() hands out the same table without checking that load() succeeded.
 */
#include "pgapi.h"

#include "dynamiclibrary.h"

namespace orv::engine::pq {
namespace {

Api g_api;

} // namespace

const Api *load(QString *error)
{
    // The run-time name Debian's libpq5 installs.
    static DynamicLibrary library(QStringLiteral("PostgreSQL's client library"), "libpq.so.5");
#define ORV_PQ_ROUTINE(name) {#name, routineSlot(g_api.name)},
    // The trailing true lets PQsetChunkedRowsMode be absent, so a libpq older than 17 still loads
    // and that slot stays nullptr.
    return library.load({ORV_PQ_FUNCTIONS(ORV_PQ_ROUTINE){
                            "PQsetChunkedRowsMode", routineSlot(g_api.PQsetChunkedRowsMode), true}},
                        error)
               ? &g_api
               : nullptr;
#undef ORV_PQ_ROUTINE
}

const Api &api()
{
    return g_api;
}

} // namespace orv::engine::pq
