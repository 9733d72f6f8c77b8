#pragma once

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
    FrmPageSettings(ReportItem &item, Prompter &prompter, QWidget *parent = nullptr);

private:
    void confirm();

    ReportItem &m_item;
    Prompter &m_prompter;
    QLineEdit *m_txtCopies = nullptr;
    QLineEdit *m_txtBegPage = nullptr;
    QLineEdit *m_txtEndPage = nullptr;
};

} // namespace orv
