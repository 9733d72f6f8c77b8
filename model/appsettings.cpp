#include "appsettings.h"

#include <QLocale>
#include <QSettings>
#include <cmath>
#include <limits>
#include <optional>

// Sections and keys of the store:
//   [File Settings]   Report Set Path, Library Path, Export Path, Default Data Source,
//                     Log Viewer, AutoPurgeLog (0/1), AutoPurgeLimit and AutoPurgeDownTo
//                     (bytes, defaults 30000 and 15000)
//   [Display]         WindowState (0 normal, 1 minimised, 2 maximised)
//   [Recently Opened] 1, 2, 3, ... the recent set files, most recent first
// Every value is a text; numbers are plain decimal.

namespace orv {

namespace {

const QString kFileSettings = QStringLiteral("File Settings/");

// An INI value with an unquoted comma comes back from QSettings as a list.
QString textValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

QString readText(QSettings &store, const QString &key)
{
    return textValue(store.value(key));
}

// A stored number in the range of T, rounded half to even like the 16- and 32-bit
// conversions; throws the failure when it is none.
template <typename T> T readNumber(QSettings &store, const QString &key, T fallback)
{
    const QVariant v = store.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const double d = QLocale::c().toDouble(textValue(v).trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        throw SettingsFailure::TypeMismatch;
    const double r = std::nearbyint(d);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        throw SettingsFailure::Overflow;
    return T(r);
}

} // namespace

SettingsFailure AppSettings::load(QSettings &store)
{
    *this = AppSettings{};
    // Settings not reached because of a failure keep empty or zero values.
    AutoPurgeLimit = 0;
    AutoPurgeDownTo = 0;
    try {
        ReportSetPath = readText(store, kFileSettings + u"Report Set Path");
        LibraryPath = readText(store, kFileSettings + u"Library Path");
        ExportPath = readText(store, kFileSettings + u"Export Path");
        DefaultDataSource = readText(store, kFileSettings + u"Default Data Source");
        LogViewer = readText(store, kFileSettings + u"Log Viewer");
        if (LogViewer.trimmed().isEmpty())
            LogViewer = QStringLiteral("xdg-open");

        AutoPurgeLog = readNumber<std::int16_t>(store, kFileSettings + u"AutoPurgeLog", 0);
        AutoPurgeLimit = readNumber<std::int32_t>(store, kFileSettings + u"AutoPurgeLimit", 30000);
        AutoPurgeDownTo =
            readNumber<std::int32_t>(store, kFileSettings + u"AutoPurgeDownTo", 15000);

        for (int k = 1;; ++k) {
            const QString entry = readText(store, u"Recently Opened/" + QString::number(k));
            if (entry.isEmpty())
                break;
            RecentFiles.append(entry);
        }

        WindowState = readNumber<std::int16_t>(store, QStringLiteral("Display/WindowState"), 0);
    } catch (SettingsFailure failure) {
        return failure;
    }
    return SettingsFailure::None;
}

void AppSettings::save(QSettings &store) const
{
    store.setValue(kFileSettings + u"Report Set Path", ReportSetPath);
    store.setValue(kFileSettings + u"Library Path", LibraryPath);
    store.setValue(kFileSettings + u"Export Path", ExportPath);
    store.setValue(kFileSettings + u"Default Data Source", DefaultDataSource);
    store.setValue(kFileSettings + u"Log Viewer", LogViewer);
    store.setValue(kFileSettings + u"AutoPurgeLog", QString::number(AutoPurgeLog));
    store.setValue(kFileSettings + u"AutoPurgeLimit", QString::number(AutoPurgeLimit));
    store.setValue(kFileSettings + u"AutoPurgeDownTo", QString::number(AutoPurgeDownTo));
    store.setValue(QStringLiteral("Display/WindowState"), QString::number(WindowState));
    for (qsizetype k = 0; k < RecentFiles.size(); ++k)
        store.setValue(u"Recently Opened/" + QString::number(k + 1), RecentFiles.at(k));
    store.sync();
}

std::unique_ptr<QSettings> AppSettings::openStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("OrvantaS32"));
}

} // namespace orv
