#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace orv {

class RuntimeAccess;
class WindowLogic;

// The settings saved in the report of the item last shown (FillBoxes); the item dialogs
// show them beside the item's own values.
struct SavedReportSettings
{
    static constexpr int kJoinCount = 21;
    QString DataSource;
    QString RI_MASTER;
    QString RI_FILTER;
    // In the order the library delivers them; the first empty alias ends the list.
    std::array<QString, kJoinCount> JoinAlias;
    std::array<QString, kJoinCount> JoinTable;
};

// Choosing an item's report through the runtime's own dialog, showing the current item in
// the main window, and reading the settings saved in its report.
class ReportSelection final
{
public:
    ReportSelection(WindowLogic &window, RuntimeAccess &access);

    SavedReportSettings Saved;

    // Reports -> Delete, which a cancelled choice runs for an item without a report.
    std::function<void()> deleteItem;
    // Runs once the runtime's report chooser has closed, whatever was chosen: the designer
    // its "Edit..." opened may have renamed reports that other items name.
    std::function<void()> chooserClosed;

    // cmdSelectReport: adds an item first when the list has no selected row.
    void selectReportClicked();
    // The report choice for the current item.
    void SelectReportForItem();
    // Opens item `index`'s report, reads its saved settings and shows the item.
    void FillBoxes(int index);
    void GetReportSettings(std::int32_t handle);

    // The runtime's data source dialog. `dataSource` goes in as the text to start from and
    // comes back as the library's buffer of RuntimeAccess::kDataSourceWidth bytes (cut it
    // with TrimAtNull).
    std::int32_t SelectDataSource(std::int32_t handle, QByteArray &dataSource);
    // The runtime's table dialog. `table` comes back as the library's 50-byte buffer and
    // `dataSource` as its kDataSourceWidth-byte one; the database name is input only.
    std::int32_t SelectTable(std::int32_t handle, QByteArray &table, QByteArray &dataSource,
                             const QString &databaseName);

private:
    WindowLogic &m_window;
    RuntimeAccess &m_access;
};

} // namespace orv
