#pragma once

#include "itemedit.h"

#include <QDialog>

class QLineEdit;

namespace orv {

class TableChoice;
struct ReportItem;

// frmMasterInfo, "Master Table Information": the table that replaces the report's master
// table for the current item; chosen through the runtime, never typed.
class FrmMasterInfo final : public QDialog
{
    Q_OBJECT
public:
    FrmMasterInfo(const ReportItem &item, ItemCommit commit, const QString &savedMaster,
                  TableChoice &choice, QWidget *parent = nullptr);

private:
    ItemCommit m_commit;
    QLineEdit *m_txtMasterTable = nullptr;
};

} // namespace orv
