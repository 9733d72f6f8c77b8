#pragma once

#include <QString>
#include <optional>

namespace orv {

class Prompter;
class ReportSelection;
class ReportSet;
class RuntimeAccess;

// The "..." of the master table and join dialogs: the runtime's table dialog for the
// current item's report, its data source dialog first when the item names no data source
// (that choice is used for the list only, never stored).
class TableChoice final
{
public:
    TableChoice(ReportSet &set, RuntimeAccess &access, ReportSelection &selection,
                Prompter &prompter);

    // The chosen table, or nothing (cancelled, or a failure already shown): the box keeps
    // its text then. `boxText` is the table the runtime's dialog starts from.
    std::optional<QString> chooseTable(const QString &boxText);

private:
    ReportSet &m_set;
    RuntimeAccess &m_access;
    ReportSelection &m_selection;
    Prompter &m_prompter;
};

} // namespace orv
