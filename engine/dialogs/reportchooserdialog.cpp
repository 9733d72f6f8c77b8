/*
 * Builds the report chooser: a library path box, a report list filled by the lister, an error line
 * and OK/Cancel, plus New and Edit buttons only when both design callbacks are set. Finishing an
 * edit of the path, or picking a file with the browse button, calls reload. reload clears the
 * list, asks the lister and selects the start report or the first row. updateButtons runs after
 * every reload and selection change, so OK is enabled only while a row is current. New and Edit
 * hand the dialog to the design callbacks, then read the list again and select the name they
 * return.
 */
#include "reportchooserdialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace orv::rtdialogs {

// The start values are kept trimmed so that reload's comparison with the trimmed library() text
// still matches when they come with surrounding spaces.
ReportChooserDialog::ReportChooserDialog(const QString &startLibrary, const QString &startReport,
                                         ReportLister lister, QWidget *parent, ReportDesign design)
    : QDialog(parent), m_lister(std::move(lister)), m_design(std::move(design)),
      m_startLibrary(startLibrary.trimmed()), m_startReport(startReport.trimmed())
{
    setWindowTitle(tr("Select Report"));
    m_library = new QLineEdit(startLibrary, this);
    m_library->setObjectName(QStringLiteral("txtLibrary"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    m_reports = new QListWidget(this);
    m_reports->setObjectName(QStringLiteral("lstReports"));
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblError"));
    m_error->setWordWrap(true);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both callbacks are required; with only one, m_new and m_edit stay null, and updateButtons
    // tests m_new alone before it touches m_edit.
    if (m_design.newReport && m_design.editReport) {
        m_new = m_buttons->addButton(tr("&New..."), QDialogButtonBox::ActionRole);
        m_new->setObjectName(QStringLiteral("cmdNew"));
        m_edit = m_buttons->addButton(tr("&Edit..."), QDialogButtonBox::ActionRole);
        m_edit->setObjectName(QStringLiteral("cmdEdit"));
        connect(m_new, &QPushButton::clicked, this, &ReportChooserDialog::newReport);
        connect(m_edit, &QPushButton::clicked, this, &ReportChooserDialog::editReport);
        // Only New depends on the path text, so this connection exists only with the buttons; the
        // list itself waits for editingFinished.
        connect(m_library, &QLineEdit::textChanged, this, &ReportChooserDialog::updateButtons);
    }

    auto *grid = new QGridLayout(this);
    auto *libraryLabel = new QLabel(tr("&Library"), this);
    libraryLabel->setBuddy(m_library);
    grid->addWidget(libraryLabel, 0, 0);
    grid->addWidget(m_library, 0, 1);
    grid->addWidget(browse, 0, 2);
    auto *reportsLabel = new QLabel(tr("&Reports"), this);
    reportsLabel->setBuddy(m_reports);
    grid->addWidget(reportsLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(m_reports, 1, 1, 1, 2);
    grid->addWidget(m_error, 2, 0, 1, 3);
    grid->addWidget(m_buttons, 3, 0, 1, 3);

    connect(browse, &QPushButton::clicked, this, &ReportChooserDialog::browse);
    // The lister reads a file, so the list is read once the user presses Enter or leaves the box,
    // not on every keystroke.
    connect(m_library, &QLineEdit::editingFinished, this, &ReportChooserDialog::reload);
    connect(m_reports, &QListWidget::currentRowChanged, this, &ReportChooserDialog::updateButtons);
    connect(m_reports, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first read of the start library also sets the buttons' first enabled state.
    reload();
    makeTitleFit(this);
}

QString ReportChooserDialog::library() const
{
    return m_library->text().trimmed();
}

QString ReportChooserDialog::report() const
{
    const QListWidgetItem *item = m_reports->currentItem();
    // Empty when no row is current, which chooseReport answers as Cancelled.
    return item ? item->text() : QString();
}

void ReportChooserDialog::reload()
{
    m_reports->clear();
    m_error->clear();
    const QString file = library();
    // An empty path or a missing lister leaves the list empty, and updateButtons below then
    // disables OK.
    if (!file.isEmpty() && m_lister) {
        QString error;
        const QStringList names = m_lister(file, &error);
        m_reports->addItems(names);
        // Report names compare without letter case, as the library looks them up.
        const auto start = file == m_startLibrary && !m_startReport.isEmpty()
                               ? m_reports->findItems(m_startReport, Qt::MatchFixedString)
                               : QList<QListWidgetItem *>();
        // Example: with start library lib.toml and start report Sales, a list for lib.toml holding
        // SALES selects it; any other file starts at row 0.
        if (!start.isEmpty())
            m_reports->setCurrentItem(start.first());
        else if (!names.isEmpty())
            m_reports->setCurrentRow(0);
        // Set after the selection, so a failed read shows the lister's text with no row current.
        m_error->setText(error);
    }
    updateButtons();
}

void ReportChooserDialog::browse()
{
    const QFileInfo current(library());
    const QString dir = current.isDir() ? current.filePath() : current.path();
    const QString chosen = QFileDialog::getOpenFileName(
        this, tr("Report Library"), dir, tr("Report libraries (*.toml);;All files (*)"));
    // A cancelled file dialog gives an empty string and leaves the box and the list as they were.
    if (chosen.isEmpty())
        return;
    // setText does not emit editingFinished, so the list is read again here.
    m_library->setText(chosen);
    reload();
}

void ReportChooserDialog::updateButtons()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_reports->currentItem() != nullptr);
    // m_new and m_edit are made together, so this one test guards both.
    if (m_new) {
        m_new->setEnabled(!library().isEmpty());
        m_edit->setEnabled(m_reports->currentItem() != nullptr);
    }
}

void ReportChooserDialog::newReport()
{
    QString error;
    // An empty name with an empty error is a cancel, so the error line is left as it was.
    const QString made = m_design.newReport(this, library(), &error);
    if (!made.isEmpty())
        reloadAt(made);
    else if (!error.isEmpty())
        m_error->setText(error);
}

void ReportChooserDialog::editReport()
{
    const QString chosen = report();
    if (chosen.isEmpty())
        return;
    // The list is read again even when the designer returns an empty name; with no match, reloadAt
    // keeps the selection that reload chose.
    reloadAt(m_design.editReport(this, library(), chosen));
}

void ReportChooserDialog::reloadAt(const QString &name)
{
    reload();
    // MatchFixedString compares the whole text without letter case, so a returned "sales" selects
    // "Sales".
    const auto found = m_reports->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty())
        m_reports->setCurrentItem(found.first());
}

} // namespace orv::rtdialogs
