#pragma once

#include "itemedit.h"

#include <QDialog>

class QLineEdit;

namespace orv {

class Prompter;
struct ReportItem;

// frmPageSettings, "Page Settings": copies and page range of the current item.
class FrmPageSettings final : public QDialog
{
    Q_OBJECT
public:
    FrmPageSettings(const ReportItem &item, ItemCommit commit, Prompter &prompter,
                    QWidget *parent = nullptr);

private:
    void confirm();

    ItemCommit m_commit;
    Prompter &m_prompter;
    QLineEdit *m_txtCopies = nullptr;
    QLineEdit *m_txtBegPage = nullptr;
    QLineEdit *m_txtEndPage = nullptr;
};

} // namespace orv
