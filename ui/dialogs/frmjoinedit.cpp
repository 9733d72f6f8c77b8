/*
 * A small modal dialog that shows one relation alias and the table that replaces it. The table box
 * is read-only, so its text changes only through the "..." button, which asks the shared
 * TableChoice, or through Clear, which empties it. OK accepts and Cancel rejects, and neither
 * writes anything. The caller reads table() once exec() returns.
 */
#include "frmjoinedit.h"

#include "okcancel.h"
#include "tablechoice.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orv {

FrmJoinEdit::FrmJoinEdit(const QString &alias, const QString &table, TableChoice &choice,
                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmJoinEdit"_s);
    setWindowTitle(u"Edit Join"_s);

    auto *lblAlias = new QLabel(alias, this);
    lblAlias->setObjectName(u"lblAlias"_s);
    m_txtJoinTable = new QLineEdit(table, this);
    m_txtJoinTable->setObjectName(u"txtJoinTable"_s);
    // Read-only, so a table name can come only from chooseTable or from Clear, never from typing.
    m_txtJoinTable->setReadOnly(true);
    m_txtJoinTable->setMinimumWidth(260);
    auto *cmdSelect = new QPushButton(u"..."_s, this);
    cmdSelect->setObjectName(u"cmdSelectJoinTable"_s);
    cmdSelect->setAutoDefault(false);
    // Caps the button at the width of four dots plus 16 pixels, so it stays a narrow browse button
    // next to the box.
    cmdSelect->setMaximumWidth(cmdSelect->fontMetrics().horizontalAdvance(u"...."_s) + 16);
    auto *cmdClear = new QPushButton(u"Clear"_s, this);
    cmdClear->setObjectName(u"cmdClearMaster"_s);
    cmdClear->setAutoDefault(false);

    const OkCancel okCancel = makeOkCancel(this);
    QDialogButtonBox *buttons = okCancel.box;
    QPushButton *cmdOK = okCancel.ok;
    QPushButton *cmdCancel = okCancel.cancel;

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"Relation Alias:"_s, this), 0, 0);
    grid->addWidget(lblAlias, 0, 1, 1, 3);
    grid->addWidget(new QLabel(u"Related Table:"_s, this), 1, 0);
    grid->addWidget(m_txtJoinTable, 1, 1);
    grid->addWidget(cmdSelect, 1, 2);
    grid->addWidget(cmdClear, 1, 3);
    grid->addWidget(buttons, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    setTabOrder(m_txtJoinTable, cmdSelect);
    setTabOrder(cmdSelect, cmdClear);
    setTabOrder(cmdClear, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // The chooser starts from the box's current text. An empty optional, such as a cancelled
    // choice, leaves the box as it was. The lambda holds choice by reference, so that TableChoice
    // must outlive this dialog.
    connect(cmdSelect, &QPushButton::clicked, this, [this, &choice] {
        if (const auto chosen = choice.chooseTable(m_txtJoinTable->text()))
            m_txtJoinTable->setText(*chosen);
    });
    // An empty box is a valid result: table() then returns an empty string.
    connect(cmdClear, &QPushButton::clicked, m_txtJoinTable, &QLineEdit::clear);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns whatever the box holds, untrimmed. Nothing resets it on Cancel, so callers check
// exec()'s result before using it.
QString FrmJoinEdit::table() const
{
    return m_txtJoinTable->text();
}

} // namespace orv
