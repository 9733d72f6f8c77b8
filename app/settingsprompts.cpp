/*
 * Reads the stored settings and, when reading stops on a type mismatch or an overflow, tells the
 * user in a single message. A successful read shows nothing.
 */
#include "settingsprompts.h"

#include "prompter.h"

namespace orv {

QString settingsFailureMessage(SettingsFailure failure)
{
    switch (failure) {
    case SettingsFailure::TypeMismatch:
        return QStringLiteral("Type mismatch in GetInitialization");
    case SettingsFailure::Overflow:
        return QStringLiteral("Overflow in GetInitialization");
    case SettingsFailure::None:
        break;
    }
    // None has no message, so it yields an empty string.
    return QString();
}

void loadSettings(AppSettings &settings, QSettings &store, Prompter &prompter)
{
    const SettingsFailure failure = settings.load(store);
    if (failure != SettingsFailure::None)
        prompter.inform(settingsFailureMessage(failure));
}

} // namespace orv
