/*
 * Shows the report's saved master table as read-only text, above the runtime master table of the
 * current item. The runtime table can change only through the "..." chooser or through Clear. OK
 * passes the commit callback a function that writes the box's text into RI_MASTER, then accepts.
 * Cancel leaves the item unchanged.
 */
#include "frmmasterinfo.h"

#include "okcancel.h"
#include "pathhelpers.h"
#include "reportitem.h"
#include "runtimeaccess.h"
#include "tablechoice.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orv {

FrmMasterInfo::FrmMasterInfo(const ReportItem &item, ItemCommit commit, const QString &savedMaster,
                             TableChoice &choice, QWidget *parent)
    : QDialog(parent), m_commit(std::move(commit))
{
    setObjectName(u"frmMasterInfo"_s);
    setWindowTitle(u"Master Table Information"_s);

    // For display only, run through ShortenPath with a limit of 50. This value is never written
    // back.
    auto *txtSaved = new QLineEdit(ShortenPath(savedMaster, 50), this);
    txtSaved->setObjectName(u"txtSavedMasterInfo"_s);
    txtSaved->setReadOnly(true);
    txtSaved->setFocusPolicy(Qt::NoFocus);
    txtSaved->setMinimumWidth(320);
    // Starts from the item's RI_MASTER after TrimBlanks, so OK without any change still stores the
    // trimmed text.
    m_txtMasterTable = new QLineEdit(TrimBlanks(item.RI_MASTER), this);
    m_txtMasterTable->setObjectName(u"txtMasterTable"_s);
    m_txtMasterTable->setReadOnly(true);
    auto *cmdSelect = new QPushButton(u"..."_s, this);
    cmdSelect->setObjectName(u"cmdSelectMaster"_s);
    cmdSelect->setAutoDefault(false);
    // As narrow as four dots plus 16 pixels.
    cmdSelect->setMaximumWidth(cmdSelect->fontMetrics().horizontalAdvance(u"...."_s) + 16);
    auto *cmdClear = new QPushButton(u"Clear"_s, this);
    cmdClear->setObjectName(u"cmdClearMaster"_s);
    cmdClear->setAutoDefault(false);

    const OkCancel okCancel = makeOkCancel(this);
    QDialogButtonBox *buttons = okCancel.box;
    QPushButton *cmdOK = okCancel.ok;
    QPushButton *cmdCancel = okCancel.cancel;

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"Report Master Table:"_s, this), 0, 0, 1, 3);
    grid->addWidget(txtSaved, 1, 0, 1, 3);
    grid->addWidget(new QLabel(u"Runtime Master Table"_s, this), 2, 0, 1, 3);
    grid->addWidget(m_txtMasterTable, 3, 0);
    grid->addWidget(cmdSelect, 3, 1);
    grid->addWidget(cmdClear, 3, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(0, 1);

    setTabOrder(m_txtMasterTable, cmdSelect);
    setTabOrder(cmdSelect, cmdClear);
    setTabOrder(cmdClear, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // The chooser starts from the current box text. An empty optional keeps the box as it was. The
    // chooser is held by reference and must outlive the dialog.
    connect(cmdSelect, &QPushButton::clicked, this, [this, &choice] {
        if (const auto table = choice.chooseTable(m_txtMasterTable->text()))
            m_txtMasterTable->setText(*table);
    });
    // A cleared box makes OK store an empty master table.
    connect(cmdClear, &QPushButton::clicked, m_txtMasterTable, &QLineEdit::clear);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // The text is captured by value when OK is clicked, so the commit never reads the widget
        // later.
        m_commit(
            [master = m_txtMasterTable->text()](ReportItem &item) { item.RI_MASTER = master; });
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace orv
