#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace orv {

struct AppSettings;
class Prompter;
class ReportSelection;
class ReportSet;
class RuntimeAccess;

// The texts of the File Settings dialog's boxes, as the user sees them.
struct FileSettingsFields
{
    QString ReportSetPath;
    QString LibraryPath;
    QString ExportPath;
    QString DefaultDataSource;
    QString LogViewer;
    bool AutoPurgeLog = false;
    QString AutoPurgeLimit;
    QString AutoPurgeDownTo;
};

// The box that gets the focus when OK refuses.
enum class FileSettingsBox {
    ReportSetPath,
    LibraryPath,
    ExportPath,
    AutoPurgeLimit,
    AutoPurgeDownTo
};

// The rules of the File Settings dialog without widgets: what the boxes show, OK's checks
// (with their questions) and store into the settings held in memory, and "..." for the
// default data source. The settings reach the store only at exit.
class FileSettingsLogic final
{
public:
    FileSettingsLogic(AppSettings &settings, ReportSet &set, RuntimeAccess &access,
                      ReportSelection &selection, Prompter &prompter);

    // True while a report runs: the runtime is busy then, and "..." must not select another
    // report in it (a scheduled run can start while the dialog is open).
    std::function<bool()> runInProgress;

    static FileSettingsFields load(const AppSettings &settings);

    // OK. Trims the three folder texts in `fields` first, as the boxes show them afterwards.
    // Nothing comes back when every value was stored; otherwise nothing was stored and the
    // box to put the focus in comes back.
    std::optional<FileSettingsBox> confirm(FileSettingsFields &fields);

    // "...": the runtime's data source dialog for the current item's report. Nothing comes
    // back when there is no current item, on a failure, or when the user chose nothing.
    std::optional<QString> chooseDataSource();

private:
    AppSettings &m_settings;
    ReportSet &m_set;
    RuntimeAccess &m_access;
    ReportSelection &m_selection;
    Prompter &m_prompter;
};

} // namespace orv
