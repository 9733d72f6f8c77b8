#pragma once

#include "filesettingslogic.h"

#include <QDialog>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;

namespace orv {

// frmFileSettings, "File Settings": the user's folders, the default data source of new
// items, the log viewer and the automatic purge of run logs. OK stores through the logic;
// the dialog stays open while a check refuses.
class FrmFileSettings final : public QDialog
{
    Q_OBJECT
public:
    FrmFileSettings(const FileSettingsFields &fields, FileSettingsLogic &logic,
                    QWidget *parent = nullptr);

    FileSettingsFields fields() const;

private:
    QHBoxLayout *buildPurgeRow(const FileSettingsFields &fields);
    void confirm();
    QLineEdit *box(FileSettingsBox which) const;

    FileSettingsLogic &m_logic;
    QLineEdit *m_txtReportSetPath = nullptr;
    QLineEdit *m_txtLibraryPath = nullptr;
    QLineEdit *m_txtExportPath = nullptr;
    QLineEdit *m_txtDataSource = nullptr;
    QLineEdit *m_txtLogViewer = nullptr;
    QCheckBox *m_chkAutoPurgeLog = nullptr;
    QLineEdit *m_txtAutoPurgeLimit = nullptr;
    QLineEdit *m_txtAutoPurgeDownTo = nullptr;
};

} // namespace orv
