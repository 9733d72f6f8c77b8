#pragma once

#include <QDialogButtonBox>
#include <QPushButton>

namespace orv {

// The OK and Cancel buttons of the item dialogs: OK is the default button, and the
// buttons carry the names tests and hints find them by ("cmdOK", "cmdCancel").
struct OkCancel
{
    QDialogButtonBox *box = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};

inline OkCancel makeOkCancel(QWidget *parent)
{
    OkCancel b;
    b.box = new QDialogButtonBox(parent);
    b.ok = b.box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    b.ok->setObjectName(QStringLiteral("cmdOK"));
    b.ok->setDefault(true);
    b.cancel = b.box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    b.cancel->setObjectName(QStringLiteral("cmdCancel"));
    return b;
}

} // namespace orv
