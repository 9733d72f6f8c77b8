#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QSettings;

namespace orv {

// What stopped reading the stored settings: a number that is not one, or one out of range.
enum class SettingsFailure { None, TypeMismatch, Overflow };

// The user's settings, read once at start-up and written once at exit. The store is a
// QSettings INI file of the application "OrvantaS32" with the sections "File Settings",
// "Display" and "Recently Opened"; see appsettings.cpp for keys and defaults.
struct AppSettings
{
    QString ReportSetPath;
    QString LibraryPath;
    QString ExportPath;
    QString DefaultDataSource;
    QString LogViewer;             // "xdg-open" when empty or blank in the store
    std::int16_t AutoPurgeLog = 0; // 0 off, 1 on
    std::int32_t AutoPurgeLimit = 30000;
    std::int32_t AutoPurgeDownTo = 15000;
    std::int16_t WindowState = 0; // 0 normal, 1 minimised, 2 maximised
    QStringList RecentFiles;      // most recent first

    // The reading half of GetInitialization. A stored number that is not a number (or out
    // of range) stops the reading, leaves the later settings at their empty or zero values
    // and is returned; loadSettings (app/settingsprompts.h) tells it to the user.
    SettingsFailure load(QSettings &store);
    // The writing half of SaveSettingsAndEnd.
    void save(QSettings &store) const;

    // The user's store: ~/.config/OrvantaS32.ini (QSettings::setPath moves it, for tests).
    static std::unique_ptr<QSettings> openStore();
};

} // namespace orv
