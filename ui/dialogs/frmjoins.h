#pragma once

#include "itemedit.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {

class JoinsLogic;
class TableChoice;
struct ReportItem;

// frmJoins, "Joins": the report's relation aliases beside the item's replacement tables.
// Lines of the two lists belong together and scroll together. Once an edit is confirmed
// the dialog can only be confirmed.
class FrmJoins final : public QDialog
{
    Q_OBJECT
public:
    FrmJoins(ItemCommit commit, JoinsLogic &logic, TableChoice &choice, QWidget *parent = nullptr);

    // Edit for the selected alias line (also double-clicking a line of either list).
    void editSelected();

public Q_SLOTS:
    void reject() override;

private:
    void buildLists();
    void aliasSelected(int row);
    void coordinatedScroll(int topIndex);

    ItemCommit m_commit;
    JoinsLogic &m_logic;
    TableChoice &m_choice;
    QListWidget *m_lstAliases = nullptr;
    QListWidget *m_lstFiles = nullptr;
    QLineEdit *m_txtSelectedJoin = nullptr;
    QPushButton *m_cmdEdit = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    bool m_syncing = false;
};

} // namespace orv
