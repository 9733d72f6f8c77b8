#pragma once

#include <QStringList>
#include <functional>

namespace orv {

class FileDialogs;
class FrmOrvanta;
class RuntimeAccess;

// What the item-settings dialogs take from the platform; tests replace them.
struct ItemDialogPlatform
{
    // The installed printers' device names in the system's order (CUPS by default).
    std::function<QStringList()> printers;
    // The file dialogs; the window's own Qt dialogs when null.
    FileDialogs *fileDialogs = nullptr;
};

// Hooks the item-settings dialogs to the main window: the indicator boxes "Data Source...",
// "Report Destination...", "Page Settings...", "Master Table Info..." and "Joins...", and
// Copy -> Printer. Each dialog edits the current item and ends with the indicators
// refreshed.
void registerItemDialogs(FrmOrvanta &window, RuntimeAccess &access,
                         ItemDialogPlatform platform = {});

// The installed printers as CUPS lists them.
QStringList installedPrinters();

} // namespace orv
