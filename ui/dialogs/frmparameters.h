#pragma once

#include "parametersdialoglogic.h"

#include <QDialog>
#include <QList>

class QGridLayout;
class QLineEdit;
class QRadioButton;

namespace orv {

class Prompter;

// frmParameters: one name/value row per parameter slot, "&New Param." adds a row. OK
// refuses what the set file could not keep and otherwise accepts; rows() then holds what
// the caller stores.
class FrmParameters final : public QDialog
{
    Q_OBJECT
public:
    FrmParameters(const QList<ParametersDialogLogic::Row> &rows, Prompter &prompter,
                  QWidget *parent = nullptr);

    QList<ParametersDialogLogic::Row> rows() const;
    int rowCount() const { return int(m_names.size()); }

private:
    void addRow(const ParametersDialogLogic::Row &row);
    void newParamClicked();
    void okClicked();

    Prompter &m_prompter;
    QGridLayout *m_grid = nullptr;
    QList<QLineEdit *> m_names;  // txtParName
    QList<QLineEdit *> m_values; // txtParValue
};

// frmCopyParameters: the choice of mode; Copy accepts.
class FrmCopyParameters final : public QDialog
{
    Q_OBJECT
public:
    explicit FrmCopyParameters(QWidget *parent = nullptr);
    ParameterCopyMode mode() const;

private:
    QRadioButton *m_all = nullptr;
};

} // namespace orv
