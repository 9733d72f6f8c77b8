/*
 * Asks where one run's output goes, through a combo of destinations, each carrying its one-letter
 * code as item data, and an output file box with a save-file browser. The code 'P' (printer)
 * disables the file box and makes outputFile() empty. Any other code needs a file, and accept()
 * keeps the dialog open with a message until one is typed.
 */
#include "destinationpromptdialog.h"

#include "reportheader.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::rtdialogs {

namespace {
// One destination: the text the combo shows and the code destination() returns.
struct Entry
{
    const char *text;
    char code;
};
// The destinations a run can be sent to, in the order the program lists them ("?" itself
// is not a choice here).
constexpr Entry kEntries[] = {
    {"Printer", 'P'},         {"Print to File", ' '},   {"Text File", 'T'},
    {"Text Data File", 'C'},  {"XBase (DBF)", 'X'},     {"MS Word Merge", 'M'},
    {"Rich Text (RTF)", 'R'}, {"Worksheet (WKS)", 'W'},
};
} // namespace

DestinationPromptDialog::DestinationPromptDialog(const QString &outputFile,
                                                 const ReportIdentity &report, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(reportWindowTitle(tr("Report Destination"), report.name));
    m_destination = new QComboBox(this);
    m_destination->setObjectName(QStringLiteral("cboDestination"));
    for (const Entry &e : kEntries)
        m_destination->addItem(QString::fromLatin1(e.text), QChar::fromLatin1(e.code));
    m_file = new QLineEdit(outputFile.trimmed(), this);
    m_file->setObjectName(QStringLiteral("txtRI_OUTFILE"));
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("cmdSelectOutputFile"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *layout = new QVBoxLayout(this);
    // reportRows may return no rows, and then nothing is added above the grid.
    if (QFormLayout *rows = reportRows(report, this))
        layout->addLayout(rows);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    auto *destLabel = new QLabel(tr("Destination"), this);
    destLabel->setBuddy(m_destination);
    grid->addWidget(destLabel, 0, 0);
    grid->addWidget(m_destination, 0, 1, 1, 2);
    auto *fileLabel = new QLabel(tr("&Output File"), this);
    fileLabel->setBuddy(m_file);
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(m_file, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    grid->addWidget(m_message, 2, 0, 1, 3);
    grid->addWidget(buttons, 3, 0, 1, 3);

    connect(m_destination, &QComboBox::currentIndexChanged, this,
            &DestinationPromptDialog::updateEnabling);
    connect(m_browse, &QPushButton::clicked, this, &DestinationPromptDialog::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &DestinationPromptDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No entry is chosen explicitly, so the first, Printer, is current and the file box starts
    // disabled even when a file was passed in.
    updateEnabling();
    makeTitleFit(this);
}

char DestinationPromptDialog::destination() const
{
    return m_destination->currentData().toChar().toLatin1();
}

QString DestinationPromptDialog::outputFile() const
{
    // The printer gives an empty file whatever the box holds; the text stays in the box for a
    // later switch.
    return destination() == 'P' ? QString() : m_file->text().trimmed();
}

void DestinationPromptDialog::accept()
{
    // The text is trimmed, so a file name of only spaces counts as none.
    if (destination() != 'P' && outputFile().isEmpty()) {
        m_message->setText(
            tr("Please enter an output file, or select 'Printer' as the destination."));
        m_file->setFocus();
        return;
    }
    QDialog::accept();
}

void DestinationPromptDialog::updateEnabling()
{
    const bool file = destination() != 'P';
    m_file->setEnabled(file);
    m_browse->setEnabled(file);
    // A new destination drops the message left by a refused OK.
    m_message->clear();
}

void DestinationPromptDialog::browse()
{
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Select Output File"), QFileInfo(m_file->text().trimmed()).filePath());
    if (!chosen.isEmpty())
        m_file->setText(chosen);
}

} // namespace orv::rtdialogs
