#include "reportdesign.h"

#include "prompter.h"
#include "reportset.h"
#include "runreportitem.h"
#include "windowlogic.h"

#include <algorithm>
#include <utility>

namespace orv {
namespace {

bool sameReport(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<int> itemsNamingReport(const ReportSet &set, const QString &library, const QString &report)
{
    QList<int> found;
    if (library.trimmed().isEmpty())
        return found;
    const QString wanted = resolvedPath(library.trimmed());
    for (int i = 0; i < set.ItemCount; ++i) {
        const ReportItem &item = set.item(i);
        if (item.RI_LIBRARY.trimmed().isEmpty() || !sameReport(item.RI_REPORT, report))
            continue;
        if (resolvedPath(item.RI_LIBRARY.trimmed()) == wanted)
            found << i;
    }
    return found;
}

QList<ReportRename> collapseRenames(const QList<ReportRename> &renames)
{
    QList<ReportRename> out;
    for (const ReportRename &rename : renames) {
        auto earlier = std::find_if(out.begin(), out.end(), [&](const ReportRename &r) {
            return sameReport(r.newName, rename.oldName) &&
                   resolvedPath(r.library) == resolvedPath(rename.library);
        });
        if (earlier != out.end())
            earlier->newName = rename.newName;
        else
            out << rename;
    }
    out.removeIf([](const ReportRename &r) { return r.oldName == r.newName; });
    return out;
}

void ReportDesignCommand::run()
{
    ReportSet &set = m_logic.set();
    const ReportItem *item = set.currentItem();
    if (!item || m_logic.RunInProgress())
        return;
    const QString title = QStringLiteral("Design Report");
    QString error;
    QList<ReportRename> renames;
    const Renamed collect = [&renames](const QString &library, const QString &oldName,
                                       const QString &newName) {
        renames << ReportRename{library, oldName, newName};
    };
    if (!m_designer) {
        m_logic.prompter().inform(QStringLiteral("This report runtime has no report designer."),
                                  PromptIcon::Exclamation, title);
        return;
    }
    if (!m_designer(item->RI_LIBRARY.trimmed(), item->RI_REPORT.trimmed(), collect, &error)) {
        m_logic.prompter().inform(
            error.isEmpty() ? QStringLiteral("The report designer could not be opened.") : error,
            PromptIcon::Exclamation, title);
    }
    // A scheduled run may have started while the designer was open: the set stays as it is
    // under a run, and no question holds the run up.
    if (m_logic.RunInProgress())
        return;
    carryRenames(collapseRenames(renames));
}

int ReportDesignCommand::carryRename(const ReportRename &rename)
{
    return carryRename(rename, itemsNamingReport(m_logic.set(), rename.library, rename.oldName));
}

int ReportDesignCommand::carryRenames(const QList<ReportRename> &renames)
{
    // Each rename finds its items by the names they had before any rename was carried: two
    // reports that swapped names swap in the set too, instead of ending under one name.
    QList<QList<int>> items;
    for (const ReportRename &rename : renames)
        items << itemsNamingReport(m_logic.set(), rename.library, rename.oldName);
    int renamed = 0;
    for (qsizetype i = 0; i < renames.size(); ++i)
        renamed += carryRename(renames.at(i), items.at(i));
    return renamed;
}

int ReportDesignCommand::carryHeldRenames()
{
    // The set stays as it is under a run, and no question holds the run up.
    if (m_held.isEmpty() || m_logic.RunInProgress())
        return 0;
    const QList<ReportRename> renames = collapseRenames(std::exchange(m_held, {}));
    return carryRenames(renames);
}

int ReportDesignCommand::carryRename(const ReportRename &rename, const QList<int> &items)
{
    ReportSet &set = m_logic.set();
    if (items.isEmpty())
        return 0;
    const QString question =
        items.size() == 1
            ? QStringLiteral("The report \"%1\" is now named \"%2\". Rename it in the item of "
                             "this set that runs it?")
                  .arg(rename.oldName, rename.newName)
            : QStringLiteral("The report \"%1\" is now named \"%2\". Rename it in the %3 items "
                             "of this set that run it?")
                  .arg(rename.oldName, rename.newName)
                  .arg(items.size());
    const PromptAnswer answer = m_logic.prompter().ask(
        Prompt{question, QStringLiteral("Design Report"), PromptIcon::Question,
               PromptButtons::YesNo, PromptAnswer::Yes});
    if (answer != PromptAnswer::Yes)
        return 0;
    // One edit of the set, as an item dialog's OK is one edit of its item.
    for (int index : items)
        set.item(index).RI_REPORT = rename.newName;
    set.Changed = true;
    if (set.CurrentItem >= 0)
        m_logic.FillBoxes(set.CurrentItem);
    return int(items.size());
}

} // namespace orv
