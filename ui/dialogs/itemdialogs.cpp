/*
 * Hooks the item-settings dialogs to the main window's indicator boxes. Through opener, each
 * handler builds its dialog for the set's current item with a commit from commitTo, shows it
 * modally, and refreshes the indicators. The printer list and file dialogs fall back to the real
 * ones when the caller leaves them empty. Copy -> Printer works without a dialog and only reports
 * its message.
 */
#include "itemdialogs.h"

#include "appsettings.h"
#include "datasourcelogic.h"
#include "destinationlogic.h"
#include "filedialogs.h"
#include "frmdatasource.h"
#include "frmdestination.h"
#include "frmjoins.h"
#include "frmmasterinfo.h"
#include "frmorvanta.h"
#include "frmpagesettings.h"
#include "itemedit.h"
#include "joinslogic.h"
#include "prompter.h"
#include "reportselection.h"
#include "reportset.h"
#include "tablechoice.h"
#include "windowlogic.h"

#include <QPrinterInfo>
#include <memory>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Shows a dialog modally in the middle of the screen. Its OK changes the item through the
// commit the dialog was given (commitTo).
void showModal(QDialog &dialog)
{
    // Sized first, so centring uses the dialog's final size.
    dialog.adjustSize();
    FrmOrvanta::CenterForm(&dialog);
    dialog.exec();
}

} // namespace

QStringList installedPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

void registerItemDialogs(FrmOrvanta &window, RuntimeAccess &access, ItemDialogPlatform platform)
{
    // Printers are listed again at each opening of the destination dialog.
    if (!platform.printers)
        platform.printers = installedPrinters;
    std::shared_ptr<FileDialogs> ownDialogs;
    if (!platform.fileDialogs) {
        // Kept alive by the shared pointer the destination handler captures; platform.fileDialogs
        // only borrows it.
        ownDialogs = std::make_shared<QtFileDialogs>(&window);
        platform.fileDialogs = ownDialogs.get();
    }
    WindowLogic &logic = window.logic();
    ReportSet &set = logic.set();
    Prompter &prompter = logic.prompter();
    ReportSelection &selection = window.selection();
    FrmOrvanta *parent = &window;

    // Each opening ends with UpdateIndicators (the window refreshes them too).
    auto opener = [&logic, &set](std::function<void(ReportItem &)> open) {
        return [&logic, &set, open = std::move(open)] {
            if (ReportItem *item = set.currentItem())
                open(*item);
            logic.UpdateIndicators();
        };
    };

    window.setIndicatorDialog(
        Indicator::Output,
        opener([parent, platform, ownDialogs, &logic, &set, &prompter](ReportItem &item) {
            FrmDestination dialog(item, commitTo(set, item), platform.printers(),
                                  logic.settings().ExportPath, *platform.fileDialogs, prompter,
                                  parent);
            showModal(dialog);
        }));
    window.setIndicatorDialog(
        Indicator::DataSource,
        opener([parent, &set, &access, &selection, &prompter](ReportItem &item) {
            // The helper objects live only while their dialog is open.
            DataSourceLogic dataSource(set, access, selection, prompter);
            FrmDataSource dialog(item, commitTo(set, item), selection.Saved.DataSource, dataSource,
                                 prompter, parent);
            showModal(dialog);
        }));
    window.setIndicatorDialog(
        Indicator::PageSettings, opener([parent, &set, &prompter](ReportItem &item) {
            FrmPageSettings dialog(item, commitTo(set, item), prompter, parent);
            showModal(dialog);
        }));
    window.setIndicatorDialog(Indicator::MasterInfo, opener([parent, &set, &access, &selection,
                                                             &prompter](ReportItem &item) {
                                  TableChoice choice(set, access, selection, prompter);
                                  FrmMasterInfo dialog(item, commitTo(set, item),
                                                       selection.Saved.RI_MASTER, choice, parent);
                                  showModal(dialog);
                              }));
    window.setIndicatorDialog(
        Indicator::Joins, opener([parent, &set, &access, &selection, &prompter](ReportItem &item) {
            TableChoice choice(set, access, selection, prompter);
            JoinsLogic joins(selection.Saved, item, prompter);
            FrmJoins dialog(commitTo(set, item), joins, choice, parent);
            showModal(dialog);
        }));

    window.actions().setHandler(ActionId::CopyPrinter, [&set, &prompter] {
        const QString message = DestinationLogic::copyPrinterToAll(set);
        // An empty message means nothing to report.
        if (!message.isEmpty())
            prompter.inform(message, PromptIcon::Information);
    });
}

} // namespace orv
