#pragma once

#include "appsettings.h"
#include "reportset.h"

#include <QString>
#include <functional>
#include <memory>

class QSettings;

namespace orv {

class Prompter;
class RuntimeAccess;
class RuntimeApi;

// The program's run from the main window's load to its end, without the window: the
// settings, the one report set, the runtime instance, and SaveSettingsAndEnd.
class Session final
{
public:
    // Gives the loaded runtime library, or nothing when it cannot be reached.
    using RuntimeLoader = std::function<std::unique_ptr<RuntimeApi>()>;

    Session(QSettings &store, Prompter &prompter);
    ~Session();
    Q_DISABLE_COPY_MOVE(Session)

    AppSettings settings;
    ReportSet set;

    // The first steps of the main window's load: the item storage, the settings
    // (GetInitialization) and the runtime instance. False when the runtime cannot be
    // reached: the message has been shown and the settings saved; the program ends
    // without showing a window.
    bool start(const RuntimeLoader &loader);

    RuntimeApi *runtime() const { return m_runtime.get(); }
    RuntimeAccess *access() const { return m_access.get(); }

    // SaveSettingsAndEnd, up to the end of the program itself: every setting written
    // (`windowState` 0, 1 or 2), the set file released, the last report and the runtime
    // instance ended.
    void SaveSettingsAndEnd(int windowState);

    // The message shown when the runtime library cannot be reached.
    static QString runtimeMissingMessage();

private:
    QSettings &m_store;
    Prompter &m_prompter;
    std::unique_ptr<RuntimeApi> m_runtime;
    std::unique_ptr<RuntimeAccess> m_access;
    bool m_ended = false;
};

// The command line as the program takes it: all arguments joined by blanks, unchanged,
// as the path of a set file (quotes that reached the program are part of the path).
QString commandLinePath(const QStringList &arguments);

} // namespace orv
