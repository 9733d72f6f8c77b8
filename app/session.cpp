/*
 * Holds one run's settings, report set and runtime library, from start to SaveSettingsAndEnd.
 * start must come first: it empties the set, loads the settings, loads the runtime and wraps it in
 * a RuntimeAccess. SaveSettingsAndEnd writes the settings back and closes the set file. It ends
 * the current report and the runtime instance only once.
 */
#include "session.h"

#include "loadedruntime.h"
#include "prompter.h"
#include "runtimeaccess.h"
#include "runtimeapi.h"
#include "settingsprompts.h"

#include <QSettings>

namespace orv {

Session::Session(QSettings &store, Prompter &prompter)
    : set(settings, prompter), m_store(store), m_prompter(prompter)
{
}

Session::~Session() = default;

QString Session::runtimeMissingMessage()
{
    return runtimeUnreachableMessage();
}

bool Session::start(const RuntimeLoader &loader)
{
    set.EnsureItemCapacity(0);
    set.Changed = false;
    loadSettings(settings, m_store, m_prompter);
    m_runtime = loader ? loader() : nullptr;
    if (!m_runtime) {
        m_prompter.inform(runtimeMissingMessage(), PromptIcon::Critical);
        // The settings just read are still written back, with window state 0, though no window was
        // ever shown.
        SaveSettingsAndEnd(0);
        return false;
    }
    // Its result is not used: a library that loaded is taken as ready.
    m_runtime->initRuntimeInstance();
    m_access = std::make_unique<RuntimeAccess>(*m_runtime);
    return true;
}

void Session::SaveSettingsAndEnd(int windowState)
{
    settings.WindowState = std::int16_t(windowState);
    settings.save(m_store);
    m_store.sync();
    if (m_store.status() != QSettings::NoError)
        m_prompter.inform(QStringLiteral("The settings could not be written to ") +
                          m_store.fileName() + u'.');
    set.SetFile.close();
    // With no m_access the runtime never started. A second call still saves the settings but does
    // not end the report or the runtime again.
    if (m_access && !m_ended) {
        if (m_access->CurrentReportHandle() != 0)
            m_access->EndRuntimeReport(m_access->CurrentReportHandle());
        m_runtime->endRuntimeInstance();
    }
    m_ended = true;
}

QString commandLinePath(const QStringList &arguments)
{
    return arguments.join(u' ');
}

} // namespace orv
