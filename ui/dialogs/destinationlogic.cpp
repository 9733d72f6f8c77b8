/*
 * Holds the rules of the Report Destination dialog as plain functions. Destination codes are
 * single characters stored in RI_PRINTER. The code picks the file filter and decides whether an
 * output file is required and whether its folder is checked. checkOk() must pass before store()
 * writes the values into the item. copyPrinterToAll() copies the current item's printer name
 * across the whole set.
 */
#include "destinationlogic.h"

#include "reportset.h"
#include "runtimeaccess.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace orv::DestinationLogic {

namespace {

struct FilterSpec
{
    QString filter;
    QString extension;
};

// 'T' and 'C' share the text filter. Codes with no file type ('P', ' ', '?') get all-files filters
// and no default extension. Filters are "caption|pattern" pairs joined by '|'.
FilterSpec filterFor(char16_t code)
{
    switch (code) {
    case u'T':
    case u'C':
        return {u"Text (*.TXT)|*.TXT|All files (*.*)|*.*"_s, u"txt"_s};
    case u'X':
        return {u"Xbase (*.DBF)|*.DBF|All files (*.*)|*.*"_s, u"dbf"_s};
    case u'W':
        return {u"Worksheet (*.WKS)|*.WKS|All files (*.*)|*.*"_s, u"wks"_s};
    case u'M':
        return {u"MS Word Documents (*.DOC)|*.DOC|All files (*.*)|*.*"_s, u"doc"_s};
    case u'R':
        return {u"Rich Text Files (*.RTF)|*.RTF|All files (*.*)|*.*"_s, u"rtf"_s};
    default:
        return {u"All files (*.*)|*.*|All files (*.*)|*.*"_s, QString()};
    }
}

} // namespace

const std::array<DestinationEntry, kEntryCount> &entries()
{
    static const std::array<DestinationEntry, kEntryCount> list = {{
        {u"Printer"_s, u'P'},
        {u"Print to File"_s, u' '},
        {u"Text File"_s, u'T'},
        {u"Text Data File"_s, u'C'},
        {u"XBase (DBF)"_s, u'X'},
        {u"MS Word Merge"_s, u'M'},
        {u"Rich Text (RTF)"_s, u'R'},
        {u"Worksheet (WKS)"_s, u'W'},
        {u"Prompt at Run Time"_s, u'?'},
    }};
    return list;
}

// The stored int16 code is compared with each entry's char16_t. 'M' gives 5, and an unknown code
// gives 0, the Printer entry.
int entryIndex(std::int16_t code)
{
    for (int i = 0; i < kEntryCount; ++i) {
        if (entries()[i].code == code)
            return i;
    }
    return 0;
}

bool outputFileEnabled(char16_t code)
{
    return code != u'P';
}

// "/data/out.txt" opens in "/data" with name "out.txt". "out.txt" opens in the Export Path. A box
// ending in '/' gives an empty name.
FileDialogSpec outputFileDialog(char16_t code, const QString &boxText, const QString &exportPath)
{
    FileDialogSpec spec;
    spec.title = u"Select Output File"_s;
    const QString path = TrimBlanks(boxText);
    if (path.isEmpty()) {
        spec.folder = exportPath;
    } else {
        const qsizetype slash = path.lastIndexOf(u'/');
        // A bare name starts in the Export Path; "/name" in the root.
        spec.folder = slash < 0 ? exportPath : slash == 0 ? u"/"_s : path.left(slash);
        spec.fileName = path.mid(slash + 1);
    }
    const FilterSpec filter = filterFor(code);
    spec.filter = filter.filter;
    spec.defaultExtension = filter.extension;
    spec.showReadOnly = false;
    spec.mustExist = false; // the report writes it
    return spec;
}

// An empty wanted name is -1 even if the list holds an empty entry; the match is case-sensitive
// and exact.
int printerIndex(const QStringList &printers, const QString &itemPrinter)
{
    const QString wanted = TrimBlanks(itemPrinter);
    if (wanted.isEmpty())
        return -1;
    return int(printers.indexOf(wanted));
}

QString checkOk(char16_t code, const QString &boxText, const QString &printer,
                bool (*folderExists)(const QString &folder))
{
    const QString path = TrimBlanks(boxText);
    // Only the Printer and Prompt at Run Time destinations may leave the output file empty.
    if (path.isEmpty() && code != u'P' && code != u'?')
        return u"Please enter an output file, or select 'Printer' as the destination."_s;
    if (path.toUtf8().size() > kOutputFileWidth)
        return u"The output file name is too long: at most %1 bytes."_s.arg(kOutputFileWidth);
    if (path.contains(u"::"_s))
        return u"The output file name cannot contain \"::\"."_s;
    if (printer.toUtf8().size() > kPrinterWidth)
        return u"The printer name is too long: at most %1 bytes."_s.arg(kPrinterWidth);
    // The printer's output file is kept but not used; a file destination needs a folder
    // to write into. A relative name is resolved by the runtime when the report runs.
    if (code != u'P' && !path.isEmpty() && QDir::isAbsolutePath(path)) {
        // "/data/out.txt" plus "/.." cleans to "/data", the folder handed to folderExists.
        const QString folder = QDir::cleanPath(path + u"/.."_s);
        if (!folderExists(folder))
            return u"The folder of the output file does not exist:\n%1"_s.arg(folder);
    }
    return {};
}

void store(ReportItem &item, char16_t code, const QString &boxText, const QString &printer)
{
    // The code is stored as its 16-bit number; the file name is trimmed but the printer name is
    // kept as given.
    item.RI_PRINTER = std::int16_t(code);
    item.RI_OUTFILE = TrimBlanks(boxText);
    item.Printer = printer;
}

QString copyPrinterToAll(ReportSet &set)
{
    const ReportItem *current = set.currentItem();
    if (!current)
        return {};
    const QString printer = current->Printer;
    // Every item is overwritten, the current one included, and the set is marked changed even when
    // nothing differed.
    for (int i = 0; i < set.ItemCount; ++i)
        set.item(i).Printer = printer;
    set.Changed = true;
    if (printer.isEmpty())
        return u"'Default Printer' copied to all report items."_s;
    return u"'"_s + printer + u"' copied to all report items."_s;
}

} // namespace orv::DestinationLogic
