/*
 * Shows two parallel lists, the relation aliases and their replacement tables. Row i of each list
 * stands for line i of JoinsLogic. Choosing or scrolling in one list is mirrored in the other,
 * with m_syncing stopping the echo between them. Edit, a double click or the Edit button opens
 * FrmJoinEdit for the current line, passes its result to JoinsLogic::confirmEdit, redraws that
 * line and asks the logic whether Cancel is still allowed. OK hands JoinsLogic::store to the
 * commit callback, so the item changes only there.
 */
#include "frmjoins.h"

#include "frmjoinedit.h"
#include "frmorvanta.h"
#include "joinslogic.h"
#include "okcancel.h"
#include "reportitem.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace orv {

// The logic and choice objects are held by reference, so they must outlive the dialog.
FrmJoins::FrmJoins(ItemCommit commit, JoinsLogic &logic, TableChoice &choice, QWidget *parent)
    : QDialog(parent), m_commit(std::move(commit)), m_logic(logic), m_choice(choice)
{
    setObjectName(u"frmJoins"_s);
    setWindowTitle(u"Joins"_s);

    // Must run before the layout below, which places m_lstAliases and m_lstFiles.
    buildLists();

    m_txtSelectedJoin = new QLineEdit(this);
    m_txtSelectedJoin->setObjectName(u"txtSelectedJoin"_s);
    m_txtSelectedJoin->setReadOnly(true);
    // Display only: it is skipped by Tab and shows the saved join text of the chosen line.
    m_txtSelectedJoin->setFocusPolicy(Qt::NoFocus);
    m_cmdEdit = new QPushButton(u"Edit"_s, this);
    m_cmdEdit->setObjectName(u"cmdEdit"_s);
    m_cmdEdit->setAutoDefault(false);
    // Stays disabled until aliasSelected receives a row of 0 or more.
    m_cmdEdit->setEnabled(false);

    const OkCancel okCancel = makeOkCancel(this);
    QDialogButtonBox *buttons = okCancel.box;
    QPushButton *cmdOK = okCancel.ok;
    // Kept as a member because editSelected enables or disables it after each confirmed edit.
    m_cmdCancel = okCancel.cancel;

    auto *grid = new QGridLayout(this);
    // Zero spacing puts the two lists edge to edge so they read as one two-column table.
    grid->setHorizontalSpacing(0);
    grid->addWidget(new QLabel(u"Alias"_s, this), 0, 0);
    grid->addWidget(new QLabel(u"Related Table"_s, this), 0, 1);
    grid->addWidget(m_lstAliases, 1, 0);
    grid->addWidget(m_lstFiles, 1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(m_txtSelectedJoin, 1);
    bottom->addWidget(m_cmdEdit);
    grid->addLayout(bottom, 2, 0, 1, 2);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(6);

    setTabOrder(m_lstAliases, m_lstFiles);
    setTabOrder(m_lstFiles, m_cmdEdit);
    setTabOrder(m_cmdEdit, cmdOK);
    setTabOrder(cmdOK, m_cmdCancel);
    // A list that takes the focus makes its first line current, which would count as a
    // click on it: the dialog opens with no line chosen and Edit disabled.
    cmdOK->setFocus();

    // A line chosen in either list is chosen in the other; choosing an alias line acts as
    // a click on it.
    connect(m_lstAliases, &QListWidget::currentRowChanged, this, [this](int row) {
        // Setting the other list's row fires that list's currentRowChanged. The flag makes that
        // echo return at once, so aliasSelected runs once per change and the two handlers never
        // loop.
        if (m_syncing)
            return;
        m_syncing = true;
        m_lstFiles->setCurrentRow(row);
        m_syncing = false;
        aliasSelected(row);
    });
    connect(m_lstFiles, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_syncing)
            return;
        m_syncing = true;
        m_lstAliases->setCurrentRow(row);
        m_syncing = false;
        aliasSelected(row);
    });
    // Clicking a line that is already current fires no currentRowChanged, so the click is handled
    // here to refresh the text box and the alignment.
    connect(m_lstAliases, &QListWidget::itemClicked, this,
            [this] { aliasSelected(m_lstAliases->currentRow()); });
    // The row under point (1,1) is the list's top visible row. Both lists are scrolled to put that
    // row at their top, so the lines stay side by side.
    connect(m_lstFiles->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { coordinatedScroll(m_lstFiles->indexAt(QPoint(1, 1)).row()); });
    connect(m_lstAliases->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { coordinatedScroll(m_lstAliases->indexAt(QPoint(1, 1)).row()); });
    connect(m_lstAliases, &QListWidget::itemDoubleClicked, this, [this] { editSelected(); });
    connect(m_lstFiles, &QListWidget::itemDoubleClicked, this, [this] { editSelected(); });
    connect(m_cmdEdit, &QPushButton::clicked, this, [this] { editSelected(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // The item is changed only inside the commit callback, by JoinsLogic::store.
        m_commit([this](ReportItem &item) { m_logic.store(item); });
        accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, &FrmJoins::reject);
}

// The alias lines beside their replacement tables, one line of each per join.
void FrmJoins::buildLists()
{
    m_lstAliases = new QListWidget(this);
    m_lstAliases->setObjectName(u"lstJoinAliases"_s);
    m_lstFiles = new QListWidget(this);
    m_lstFiles->setObjectName(u"lstJoinFiles"_s);
    // One line in each list per logic line: the alias text on the left, and tableOf(i) on the
    // right.
    for (int i = 0; i < m_logic.lines().size(); ++i) {
        m_lstAliases->addItem(m_logic.lines().at(i).alias);
        m_lstFiles->addItem(m_logic.tableOf(i));
    }
    for (QListWidget *list : {m_lstAliases, m_lstFiles}) {
        // The other list's scroll bar serves both; one bar at the right edge.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setMinimumHeight(160);
    }
    // The aliases list never shows a vertical bar, so the bar of the tables list is the only one,
    // at the dialog's right.
    m_lstAliases->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Limits the aliases column to twelve wide letters so the tables column gets the spare width.
    m_lstAliases->setMaximumWidth(m_lstAliases->fontMetrics().horizontalAdvance(u"WWWWWWWWWWWW"_s));
}

void FrmJoins::aliasSelected(int row)
{
    // A row of -1 means no current line. Nothing changes, and Edit keeps its state.
    if (row < 0)
        return;
    m_cmdEdit->setEnabled(true);
    m_txtSelectedJoin->setText(m_logic.savedJoinText(row));
    // Realigns both lists to the alias list's top row, because selecting a line may have scrolled
    // only one list.
    coordinatedScroll(m_lstAliases->indexAt(QPoint(1, 1)).row());
}

void FrmJoins::coordinatedScroll(int topIndex)
{
    // indexAt gives an invalid index, row -1, when no item lies under the point, for example in an
    // empty list.
    if (topIndex < 0)
        return;
    for (QListWidget *list : {m_lstAliases, m_lstFiles}) {
        // A null item, when that list is shorter than topIndex, leaves that list where it is.
        if (QListWidgetItem *top = list->item(topIndex))
            list->scrollToItem(top, QAbstractItemView::PositionAtTop);
    }
}

void FrmJoins::editSelected()
{
    const int line = m_lstAliases->currentRow();
    // With no current line there is nothing to edit.
    if (line < 0)
        return;
    // The edit dialog starts from editStart(line), which is not necessarily the text shown in the
    // tables list.
    FrmJoinEdit edit(m_logic.lines().at(line).alias, m_logic.editStart(line), m_choice, this);
    edit.adjustSize();
    FrmOrvanta::CenterForm(&edit);
    // A cancelled edit leaves both the logic and the lists untouched.
    if (edit.exec() != QDialog::Accepted)
        return;
    m_logic.confirmEdit(line, edit.table());
    // The line is redrawn from the logic, not from edit.table(), so the list shows what
    // confirmEdit made of the choice.
    m_lstFiles->item(line)->setText(m_logic.tableOf(line));
    // Once cancelAllowed turns false, Cancel is greyed and reject() ignores Escape and the close
    // box as well.
    m_cmdCancel->setEnabled(m_logic.cancelAllowed());
}

void FrmJoins::reject()
{
    // After a confirmed edit the dialog offers OK only (Escape and the close box too).
    if (!m_logic.cancelAllowed())
        return;
    // Reached only while the logic still allows cancelling.
    QDialog::reject();
}

} // namespace orv
