#pragma once

// A client library loaded on first use and never closed, so that a run which does not need it
// never loads it, and the program has no link-time dependency on it.
#include <QString>
#include <initializer_list>
#include <mutex>

namespace orv::engine {

class DynamicLibrary
{
public:
    // A routine to look up, and where its address goes. An optional one may be missing
    // (a routine of a newer release): its slot then stays null.
    struct Routine
    {
        const char *name;
        void **slot;
        bool optional = false;
    };

    // what: the library as messages name it ("PostgreSQL's client library"); file: its
    // run-time name.
    DynamicLibrary(QString what, const char *file) : m_what(std::move(what)), m_file(file) {}
    Q_DISABLE_COPY_MOVE(DynamicLibrary)

    // Loads the library and resolves the routines, the first time only; false with *error
    // set (the first failure's text) when the library or a required routine is missing.
    bool load(std::initializer_list<Routine> routines, QString *error);

private:
    void loadOnce(std::initializer_list<Routine> routines);

    QString m_what;
    const char *m_file;
    std::once_flag m_once;
    QString m_error;
};

// The slot of a routine pointer, for DynamicLibrary::Routine.
template <typename F> void **routineSlot(F *&pointer)
{
    return reinterpret_cast<void **>(&pointer);
}

} // namespace orv::engine
