#pragma once

#include "appsettings.h"

class QSettings;

namespace orv {

class Prompter;

// The program's words for a failure of reading the stored settings.
QString settingsFailureMessage(SettingsFailure failure);

// GetInitialization: reads the settings from `store` and tells the user what stopped the
// reading, if anything.
void loadSettings(AppSettings &settings, QSettings &store, Prompter &prompter);

} // namespace orv
