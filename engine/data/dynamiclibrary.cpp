/*
 * Loads the shared object at most once per DynamicLibrary and fills the caller's routine slots.
 * The outcome, success or the first error text, is kept in m_error and reported on every later
 * load call.
 */
#include "dynamiclibrary.h"

#include <dlfcn.h>

namespace orv::engine {

bool DynamicLibrary::load(std::initializer_list<Routine> routines, QString *error)
{
    // Only the first call's routine list is resolved; later lists are ignored.
    std::call_once(m_once, [&] { loadOnce(routines); });
    if (m_error.isEmpty())
        return true;
    if (error)
        *error = m_error;
    return false;
}

void DynamicLibrary::loadOnce(std::initializer_list<Routine> routines)
{
    // Never closed: connections, and the drivers a driver manager loads, may outlive any one
    // user of the library.
    void *handle = dlopen(m_file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_error = QStringLiteral("%1 (%2) cannot be loaded: %3")
                      .arg(m_what, QLatin1StringView(m_file), QString::fromLocal8Bit(dlerror()));
        return;
    }
    for (const Routine &routine : routines) {
        *routine.slot = dlsym(handle, routine.name);
        // Every slot is still filled, but only the first missing required routine is reported.
        if (!*routine.slot && !routine.optional && m_error.isEmpty()) {
            m_error = QStringLiteral("%1 (%2) has no %3")
                          .arg(m_what, QLatin1StringView(m_file), QLatin1StringView(routine.name));
        }
    }
}

} // namespace orv::engine
