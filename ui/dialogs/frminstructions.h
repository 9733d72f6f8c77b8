#pragma once

#include "instructionsdialoglogic.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace orv {

class Prompter;

// frmInstructions: the set's instructions and the "show when opened" flag. Neither button
// is the default, so Enter in the text starts a new line; Esc cancels. OK refuses what the
// set file could not keep; fields() then holds what the caller stores.
class FrmInstructions final : public QDialog
{
    Q_OBJECT
public:
    FrmInstructions(const InstructionsDialogLogic::Fields &fields, Prompter &prompter,
                    QWidget *parent = nullptr);

    InstructionsDialogLogic::Fields fields() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void okClicked();
    void applyLayout();

    Prompter &m_prompter;
    QPlainTextEdit *m_text = nullptr;
    QCheckBox *m_display = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace orv
