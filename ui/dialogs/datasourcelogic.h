#pragma once

#include <QString>
#include <optional>

namespace orv {

class Prompter;
class ReportSelection;
class ReportSet;
class RuntimeAccess;
struct ReportItem;

// The rules of the Data Source dialog without widgets: the runtime's data source dialog
// for the current item's report, and OK's checks and store.
class DataSourceLogic final
{
public:
    // The runtime's login buffers, in bytes.
    static constexpr int kLoginWidth = 50;

    DataSourceLogic(ReportSet &set, RuntimeAccess &access, ReportSelection &selection,
                    Prompter &prompter);

    // "...": opens the item's report and asks the runtime's dialog, starting from
    // `boxText`. The chosen data source goes into the item at once (the set is changed;
    // Cancel of the dialog does not undo it) and is returned for the box. Nothing comes
    // back when the user chose nothing; the item keeps its data source then.
    std::optional<QString> chooseDataSource(const QString &boxText);

    // Why OK cannot store these texts; empty when it can.
    static QString checkOk(const QString &dataSource, const QString &userName,
                           const QString &password);
    // OK: the texts as typed into the item.
    static void storeLogin(ReportItem &item, const QString &dataSource, const QString &userName,
                           const QString &password);
    // The same into the current item; the set is changed.
    void store(const QString &dataSource, const QString &userName, const QString &password);

private:
    ReportSet &m_set;
    RuntimeAccess &m_access;
    ReportSelection &m_selection;
    Prompter &m_prompter;
};

} // namespace orv
