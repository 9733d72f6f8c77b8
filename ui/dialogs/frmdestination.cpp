/*
 * Edits a report item's destination, output file and printer. The combo box lists
 * DestinationLogic's entries with each entry's code as item data, and that code decides whether
 * the output file box and its "..." button are enabled and which file dialog "..." opens, starting
 * from the export path. The printer list holds the printers as given; "Use Default Printer" clears
 * its selection, which OK reads as an empty printer name. OK passes the code, the output file text
 * and the printer to checkOk with a folder test, and only when no problem comes back commits a
 * change built from the same values and marks the dialog as stored.
 */
#include "frmdestination.h"

#include "destinationlogic.h"
#include "okcancel.h"
#include "prompter.h"
#include "reportitem.h"
#include "runtimeaccess.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Handed to checkOk as its folder test. QDir::exists is true only for an existing directory, so a
// path naming a file gives false; an empty text means the current directory, which exists.
bool folderExists(const QString &folder)
{
    return QDir(folder).exists();
}

} // namespace

FrmDestination::FrmDestination(const ReportItem &item, ItemCommit commit,
                               const QStringList &printers, const QString &exportPath,
                               FileDialogs &fileDialogs, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_commit(std::move(commit)), m_exportPath(exportPath),
      m_fileDialogs(fileDialogs), m_prompter(prompter)
{
    setObjectName(u"frmDestination"_s);
    setWindowTitle(u"Report Destination"_s);

    m_cboDestination = new QComboBox(this);
    m_cboDestination->setObjectName(u"cboDestination"_s);
    // The code goes in as an int; selectedCode reads it back and narrows it to char16_t.
    for (const DestinationEntry &entry : DestinationLogic::entries())
        m_cboDestination->addItem(entry.text, QVariant(int(entry.code)));
    auto *lblDestination = new QLabel(u"Destination"_s, this);
    lblDestination->setBuddy(m_cboDestination);

    m_txtOutFile = new QLineEdit(this);
    m_txtOutFile->setObjectName(u"txtRI_OUTFILE"_s);
    m_txtOutFile->setMinimumWidth(320);
    auto *lblOutFile = new QLabel(u"&Output File"_s, this);
    lblOutFile->setBuddy(m_txtOutFile);
    m_cmdSelectOutputFile = new QPushButton(u"..."_s, this);
    m_cmdSelectOutputFile->setObjectName(u"cmdSelectOutputFile"_s);
    m_cmdSelectOutputFile->setAutoDefault(false);
    m_cmdSelectOutputFile->setMaximumWidth(
        m_cmdSelectOutputFile->fontMetrics().horizontalAdvance(u"...."_s) + 16);

    m_lstPrinters = new QListWidget(this);
    m_lstPrinters->setObjectName(u"lstPrinters"_s);
    m_lstPrinters->addItems(printers);
    auto *lblPrinters = new QLabel(u"&Printer"_s, this);
    lblPrinters->setBuddy(m_lstPrinters);
    auto *cmdDefaultPrinter = new QPushButton(u"Use Default Printer"_s, this);
    cmdDefaultPrinter->setObjectName(u"cmdDefaultPrinter"_s);
    cmdDefaultPrinter->setAutoDefault(false);

    const OkCancel okCancel = makeOkCancel(this);
    QDialogButtonBox *buttons = okCancel.box;
    QPushButton *cmdOK = okCancel.ok;
    QPushButton *cmdCancel = okCancel.cancel;

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblDestination, 0, 0);
    grid->addWidget(m_cboDestination, 0, 1, 1, 2);
    grid->addWidget(lblOutFile, 1, 0);
    grid->addWidget(m_txtOutFile, 1, 1);
    grid->addWidget(m_cmdSelectOutputFile, 1, 2);
    grid->addWidget(lblPrinters, 2, 0, Qt::AlignTop);
    grid->addWidget(m_lstPrinters, 2, 1, 1, 2);
    auto *defaultRow = new QHBoxLayout;
    defaultRow->addWidget(cmdDefaultPrinter);
    defaultRow->addStretch(1);
    grid->addLayout(defaultRow, 3, 1, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Only the printer row stretches vertically, so extra height goes to the list.
    grid->setRowStretch(2, 1);

    setTabOrder(m_cboDestination, m_txtOutFile);
    setTabOrder(m_txtOutFile, m_cmdSelectOutputFile);
    setTabOrder(m_cmdSelectOutputFile, m_lstPrinters);
    setTabOrder(m_lstPrinters, cmdDefaultPrinter);
    setTabOrder(cmdDefaultPrinter, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    load(item, printers);

    connect(m_cboDestination, &QComboBox::activated, this, [this] { destinationChosen(); });
    connect(m_cmdSelectOutputFile, &QPushButton::clicked, this, [this] { selectOutputFile(); });
    connect(cmdDefaultPrinter, &QPushButton::clicked, this, [this] {
        // Row -1 plus a cleared selection leaves no selected item, which confirm turns into an
        // empty printer name.
        m_lstPrinters->setCurrentRow(-1);
        m_lstPrinters->clearSelection();
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The item's destination, output file and printer (a printer not installed selects none).
void FrmDestination::load(const ReportItem &item, const QStringList &printers)
{
    m_cboDestination->setCurrentIndex(DestinationLogic::entryIndex(item.RI_PRINTER));
    m_txtOutFile->setText(TrimBlanks(item.RI_OUTFILE));
    // activated is emitted only on a user's choice, not by setCurrentIndex, so the enabled state
    // is set here by calling destinationChosen directly.
    destinationChosen();
    const int printer = DestinationLogic::printerIndex(printers, item.Printer);
    m_lstPrinters->setCurrentRow(printer);
    if (printer < 0)
        m_lstPrinters->clearSelection();
}

char16_t FrmDestination::selectedCode() const
{
    // currentData is the int code added in the constructor; with no current entry it is invalid
    // and toInt gives 0.
    return char16_t(m_cboDestination->currentData().toInt());
}

void FrmDestination::destinationChosen()
{
    // A disabled box keeps its text, and confirm still passes that text to checkOk and store.
    const bool enabled = DestinationLogic::outputFileEnabled(selectedCode());
    m_txtOutFile->setEnabled(enabled);
    m_cmdSelectOutputFile->setEnabled(enabled);
}

void FrmDestination::selectOutputFile()
{
    // The spec comes from the code, the box's current text and the export path; the box changes
    // only when a file was chosen, and then to the chosen path.
    const FileDialogSpec spec =
        DestinationLogic::outputFileDialog(selectedCode(), m_txtOutFile->text(), m_exportPath);
    if (const auto choice = m_fileDialogs.open(spec))
        m_txtOutFile->setText(choice->path);
}

void FrmDestination::confirm()
{
    const QList<QListWidgetItem *> selected = m_lstPrinters->selectedItems();
    // Only the first selected printer counts; with none selected the name is empty, as after "Use
    // Default Printer".
    const QString printer = selected.isEmpty() ? QString() : selected.constFirst()->text();
    const QString problem =
        DestinationLogic::checkOk(selectedCode(), m_txtOutFile->text(), printer, folderExists);
    if (!problem.isEmpty()) {
        m_prompter.inform(problem, PromptIcon::Exclamation);
        return;
    }
    // The combo cannot change between the check and this line, so the change carries the same
    // code, text and printer that checkOk accepted.
    m_commit([code = selectedCode(), box = m_txtOutFile->text(), printer](ReportItem &item) {
        DestinationLogic::store(item, code, box, printer);
    });
    // Set only on this path, so stored() stays false after Cancel, Esc or a refused OK.
    m_stored = true;
    accept();
}

} // namespace orv
