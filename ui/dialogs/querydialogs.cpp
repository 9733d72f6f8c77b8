/*
 * Registers two main-window handlers that act on the report set's current item. The Queries
 * indicator opens FrmQuery on that item, and Copy -> Queries runs querydialog::copyQueries under
 * runGuarded, then shows any prompt it returns.
 */
#include "querydialogs.h"

#include "failure.h"
#include "frmorvanta.h"
#include "frmquery.h"
#include "prompter.h"
#include "querydialoglogic.h"
#include "reportselection.h"
#include "reportset.h"
#include "windowlogic.h"

namespace orv {

void registerQueryDialogs(FrmOrvanta &window, RuntimeAccess &access)
{
    // With no current item the indicator opens nothing. The dialog gets a callback that refreshes
    // the window's indicators.
    window.setIndicatorDialog(Indicator::Queries, [&window, &access] {
        WindowLogic &logic = window.logic();
        ReportItem *item = logic.set().currentItem();
        if (!item)
            return;
        FrmQuery dialog(
            *item, commitTo(logic.set(), *item), access, logic.prompter(),
            window.selection().Saved.RI_FILTER, [&logic] { logic.UpdateIndicators(); }, &window);
        dialog.exec();
    });
    window.actions().setHandler(ActionId::CopyQueries, [&window] {
        WindowLogic &logic = window.logic();
        runGuarded(logic.prompter(), [&logic] {
            if (const std::optional<Prompt> done = querydialog::copyQueries(logic.set()))
                logic.prompter().ask(*done);
        });
    });
}

} // namespace orv
