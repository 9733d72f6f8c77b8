#pragma once

#include "filedialogs.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace orv {

class ReportSet;
struct ReportItem;

// One entry of the destination list: its text and the code stored in RI_PRINTER.
struct DestinationEntry
{
    QString text;
    char16_t code;
};

// The rules of the Report Destination dialog and of Copy -> Printer, without widgets.
namespace DestinationLogic {

inline constexpr int kEntryCount = 9;
// The runtime's output file buffer, in bytes.
inline constexpr int kOutputFileWidth = 255;
// The runtime's printer name buffer, in bytes.
inline constexpr int kPrinterWidth = 100;

const std::array<DestinationEntry, kEntryCount> &entries();
// The entry of that code; the first ("Printer") for a code not in the list.
int entryIndex(std::int16_t code);
// The output file box and its "..." serve every code but the printer.
bool outputFileEnabled(char16_t code);

// The Open dialog of "...": title, folder and name from the box (or the Export Path when
// the box is empty), filter and default extension by the code.
FileDialogSpec outputFileDialog(char16_t code, const QString &boxText, const QString &exportPath);

// The printer entry equal to the item's printer (trimmed, letter case counts); -1 none.
int printerIndex(const QStringList &printers, const QString &itemPrinter);

// Why OK cannot store these values; empty when it can. `folderExists` answers for an
// absolute output file's folder.
QString checkOk(char16_t code, const QString &boxText, const QString &printer,
                bool (*folderExists)(const QString &folder));
// OK's store into the item (after checkOk passed).
void store(ReportItem &item, char16_t code, const QString &boxText, const QString &printer);

// Copy -> Printer: every item takes the current item's printer; returns the message to
// show. Nothing happens without a current item (empty message).
QString copyPrinterToAll(ReportSet &set);

} // namespace DestinationLogic

} // namespace orv
