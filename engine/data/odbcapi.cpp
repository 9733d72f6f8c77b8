#include "odbcapi.h"

#include "dynamiclibrary.h"

namespace orv::engine::odbc {
namespace {

Api g_api;

} // namespace

const Api *load(QString *error)
{
    // The driver manager's run-time name (unixODBC); what Debian's libodbc2 installs.
    static DynamicLibrary library(QStringLiteral("The ODBC driver manager"), "libodbc.so.2");
#define ORV_ODBC_ROUTINE(name) {#name, routineSlot(g_api.name)},
    return library.load({ORV_ODBC_FUNCTIONS(ORV_ODBC_ROUTINE)}, error) ? &g_api : nullptr;
#undef ORV_ODBC_ROUTINE
}

const Api &api()
{
    return g_api;
}

} // namespace orv::engine::odbc
