#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace orv {

class ReportSet;
class WindowLogic;

// A report a designer save renamed in its library.
struct ReportRename
{
    QString library;
    QString oldName;
    QString newName;
};

// The items of set (by place) whose report is report of library. Libraries compare as the
// runtime opens them (links followed, relative names against the current folder); report
// names compare without letter case, as a library looks them up.
QList<int> itemsNamingReport(const ReportSet &set, const QString &library, const QString &report);

// Renames collected during one designer session, reduced to one per report: A to B then B to
// C is A to C, and a name that came back to where it started is dropped.
QList<ReportRename> collapseRenames(const QList<ReportRename> &renames);

// "Design Report...": the runtime's designer on the current item's report; afterwards the
// items of the open set that name a renamed report may follow it, on the user's word, as one
// edit that marks the set changed. Window-free: the designer and the question come from the
// caller.
class ReportDesignCommand final
{
public:
    using Renamed =
        std::function<void(const QString &library, const QString &oldName, const QString &newName)>;
    // Opens the designer and returns when it closes; false with *error set when it could not.
    using Designer = std::function<bool(const QString &library, const QString &report,
                                        const Renamed &renamed, QString *error)>;

    explicit ReportDesignCommand(WindowLogic &logic) : m_logic(logic) {}

    // Without one, the command says that the runtime has no designer.
    void setDesigner(Designer designer) { m_designer = std::move(designer); }
    bool hasDesigner() const { return bool(m_designer); }

    // Does nothing without a current item or during a run (the set must not change under a
    // run, and the designer's windows are modal).
    void run();
    // Asks whether the items naming rename's old report follow it, and renames them on yes.
    // The number of items renamed.
    int carryRename(const ReportRename &rename);
    // carryRename for each, the items of every rename found before any is carried.
    int carryRenames(const QList<ReportRename> &renames);

    // A rename the runtime told of by itself: its report chooser's "Edit..." opened the
    // designer. Kept until carryHeldRenames, since the chooser's window is still open.
    void holdRename(const ReportRename &rename) { m_held << rename; }
    // Once the runtime's routine that may have opened the chooser returned: carryRenames
    // over the held renames, collapsed. Under a run they stay held and nothing is asked.
    int carryHeldRenames();

private:
    int carryRename(const ReportRename &rename, const QList<int> &items);

    WindowLogic &m_logic;
    Designer m_designer;
    QList<ReportRename> m_held;
};

} // namespace orv
