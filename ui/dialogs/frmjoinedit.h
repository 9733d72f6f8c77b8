#pragma once

#include <QDialog>

class QLineEdit;

namespace orv {

class TableChoice;

// frmJoinEdit, "Edit Join": the replacement table of one relation alias, chosen through
// the runtime; an empty box removes the replacement. The caller applies table() after OK.
class FrmJoinEdit final : public QDialog
{
    Q_OBJECT
public:
    FrmJoinEdit(const QString &alias, const QString &table, TableChoice &choice,
                QWidget *parent = nullptr);

    QString table() const;

private:
    QLineEdit *m_txtJoinTable = nullptr;
};

} // namespace orv
