#pragma once

#include "itemedit.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {

class FileDialogs;
class Prompter;
struct ReportItem;

// frmDestination, "Report Destination": the current item's destination code, output file
// and printer. The printers are the installed ones, as given; OK stores into the item.
class FrmDestination final : public QDialog
{
    Q_OBJECT
public:
    FrmDestination(const ReportItem &item, ItemCommit commit, const QStringList &printers,
                   const QString &exportPath, FileDialogs &fileDialogs, Prompter &prompter,
                   QWidget *parent = nullptr);

    // True once OK has handed its change to the commit.
    bool stored() const { return m_stored; }

private:
    void load(const ReportItem &item, const QStringList &printers);
    char16_t selectedCode() const;
    void destinationChosen();
    void selectOutputFile();
    void confirm();

    ItemCommit m_commit;
    QString m_exportPath;
    FileDialogs &m_fileDialogs;
    Prompter &m_prompter;
    bool m_stored = false;

    QComboBox *m_cboDestination = nullptr;
    QLineEdit *m_txtOutFile = nullptr;
    QPushButton *m_cmdSelectOutputFile = nullptr;
    QListWidget *m_lstPrinters = nullptr;
};

} // namespace orv
