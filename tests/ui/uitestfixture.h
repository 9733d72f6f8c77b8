#pragma once

#include "appsettings.h"
#include "fakemainview.h"
#include "listcommands.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportselection.h"
#include "reportset.h"
#include "runtimeaccess.h"
#include "windowlogic.h"

namespace orv::test {

// The window's logic wired as the program wires it, over a fake view, a recording prompter
// and a recording runtime.
struct WindowFixture
{
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access{runtime};
    ReportSet set{settings, prompter};
    FakeMainView view;
    WindowLogic logic{set, settings, prompter, view};
    ReportSelection selection{logic, access};
    ListCommands list{logic};

    WindowFixture()
    {
        view.logic = &logic;
        set.setView(&logic);
        logic.setFillBoxesHandler([this](int index) { selection.FillBoxes(index); });
        list.chooseReport = [this] { selection.SelectReportForItem(); };
        selection.deleteItem = [this] { list.deleteItem(); };
        set.NewSet();
    }

    // A set of items described by `descriptions`, unchanged, with no row selected and no
    // current item (as after FillReportList).
    void fill(const QStringList &descriptions)
    {
        for (const QString &d : descriptions) {
            set.NewItem();
            set.item(set.CurrentItem).Description = d;
            set.item(set.CurrentItem).RI_REPORT =
                d.isEmpty() ? QString() : d + QStringLiteral(" report");
        }
        logic.FillReportList();
        set.Changed = false;
        set.CurrentItem = -1;
    }

    QStringList descriptions() const
    {
        QStringList out;
        for (int i = 0; i < set.ItemCount; ++i)
            out.append(set.item(i).Description);
        return out;
    }
};

} // namespace orv::test
