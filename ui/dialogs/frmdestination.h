#pragma once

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
    FrmDestination(ReportItem &item, const QStringList &printers, const QString &exportPath,
                   FileDialogs &fileDialogs, Prompter &prompter, QWidget *parent = nullptr);

    // True once OK has stored into the item.
    bool stored() const { return m_stored; }

private:
    char16_t selectedCode() const;
    void destinationChosen();
    void selectOutputFile();
    void confirm();

    ReportItem &m_item;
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
