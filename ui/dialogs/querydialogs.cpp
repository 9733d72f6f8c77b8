#include "querydialogs.h"

#include "failure.h"
#include "frmorvanta.h"
#include "frmquery.h"
#include "prompter.h"
#include "querydialoglogic.h"
#include "reportselection.h"
#include "reportset.h"
#include "windowlogic.h"

#include <QAction>

namespace orv {

void RegisterQueryDialogs(FrmOrvanta &window, RuntimeAccess &access)
{
    window.setIndicatorDialog(Indicator::Queries, [&window, &access] {
        WindowLogic &logic = window.logic();
        ReportItem *item = logic.set().currentItem();
        if (!item)
            return;
        FrmQuery dialog(
            *item, logic.set(), access, logic.prompter(), window.selection().Saved.RI_FILTER,
            [&logic] { logic.UpdateIndicators(); }, &window);
        dialog.exec();
    });
    if (auto *copy = window.findChild<QAction *>(QStringLiteral("mnuCopyQueries"))) {
        QObject::connect(copy, &QAction::triggered, &window, [&window] {
            WindowLogic &logic = window.logic();
            runGuarded(logic.prompter(), [&logic] {
                if (const std::optional<Prompt> done = querydialog::CopyQueries(logic.set()))
                    logic.prompter().ask(*done);
            });
        });
    }
}

} // namespace orv
