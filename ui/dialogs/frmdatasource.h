#pragma once

#include "itemedit.h"

#include <QDialog>

class QLineEdit;

namespace orv {

class DataSourceLogic;
class Prompter;
struct ReportItem;

// frmDataSource, "Data Source": the current item's data source and login, beside the data
// source saved in its report.
class FrmDataSource final : public QDialog
{
    Q_OBJECT
public:
    FrmDataSource(const ReportItem &item, ItemCommit commit, const QString &savedDataSource,
                  DataSourceLogic &logic, Prompter &prompter, QWidget *parent = nullptr);

private:
    void confirm();

    ItemCommit m_commit;
    DataSourceLogic &m_logic;
    Prompter &m_prompter;
    QLineEdit *m_txtDataSource = nullptr;
    QLineEdit *m_txtUserName = nullptr;
    QLineEdit *m_txtPassword = nullptr;
};

} // namespace orv
