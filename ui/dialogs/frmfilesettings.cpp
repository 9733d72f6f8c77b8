/*
 * Lays out the File Settings dialog and passes its texts to FileSettingsLogic. The constructor
 * fills the boxes from a FileSettingsFields, fields() reads them all back into one, and OK hands
 * that copy to the logic's confirm, which may trim it. The three folder boxes are then rewritten
 * from the copy, and a refusal puts the focus on the box named by the returned FileSettingsBox
 * instead of closing. The "..." button asks the logic for the default data source and replaces the
 * box only when one came back.
 */
#include "frmfilesettings.h"

#include "okcancel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

QLineEdit *namedBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *buddyLabel(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

FrmFileSettings::FrmFileSettings(const FileSettingsFields &fields, FileSettingsLogic &logic,
                                 QWidget *parent)
    : QDialog(parent), m_logic(logic)
{
    setObjectName(u"frmFileSettings"_s);
    setWindowTitle(u"File Settings"_s);
    // A fixed dialog border: no minimise or maximise button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto lineEdit = [this](const char *name, const QString &text) {
        return namedBox(this, name, text);
    };
    m_txtReportSetPath = lineEdit("txtReportSetPath", fields.ReportSetPath);
    m_txtLibraryPath = lineEdit("txtLibraryPath", fields.LibraryPath);
    m_txtExportPath = lineEdit("txtExportPath", fields.ExportPath);
    m_txtDataSource = lineEdit("txtDataSource", fields.DefaultDataSource);
    m_txtLogViewer = lineEdit("txtLogViewer", fields.LogViewer);
    // The other boxes share this box's columns, so this minimum width sets theirs as well.
    m_txtReportSetPath->setMinimumWidth(340);
    auto *cmdDataSource = new QPushButton(u"..."_s, this);
    cmdDataSource->setObjectName(u"cmdDataSource"_s);
    cmdDataSource->setAutoDefault(false);
    cmdDataSource->setMaximumWidth(cmdDataSource->fontMetrics().horizontalAdvance(u"...."_s) + 16);

    auto label = [this](const QString &text, QWidget *buddy) {
        return buddyLabel(this, text, buddy);
    };

    // The grid has no parent here; it becomes owned by the outer layout when added to it below.
    auto *grid = new QGridLayout;
    grid->addWidget(label(u"Location of reports sets:"_s, m_txtReportSetPath), 0, 0);
    grid->addWidget(m_txtReportSetPath, 0, 1, 1, 2);
    grid->addWidget(label(u"Location of reports:"_s, m_txtLibraryPath), 1, 0);
    grid->addWidget(m_txtLibraryPath, 1, 1, 1, 2);
    grid->addWidget(label(u"Export directory:"_s, m_txtExportPath), 2, 0);
    grid->addWidget(m_txtExportPath, 2, 1, 1, 2);
    grid->addWidget(label(u"Default data source"_s, m_txtDataSource), 3, 0);
    grid->addWidget(m_txtDataSource, 3, 1);
    grid->addWidget(cmdDataSource, 3, 2);
    grid->addWidget(label(u"Log viewer program:"_s, m_txtLogViewer), 4, 0);
    grid->addWidget(m_txtLogViewer, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    // buildPurgeRow creates the check box and both size boxes and stores them in members, so it
    // must run before fields() or box() is used.
    QHBoxLayout *purge = buildPurgeRow(fields);

    const OkCancel okCancel = makeOkCancel(this);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(purge);
    outer->addWidget(okCancel.box);
    // SetFixedSize holds the dialog at its layout's size hint; with the fixed-size window hint the
    // user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdDataSource, &QPushButton::clicked, this, [this] {
        // No start text is passed, unlike the item's Data Source dialog; the box keeps its text
        // when nothing comes back.
        if (const auto chosen = m_logic.chooseDataSource())
            m_txtDataSource->setText(*chosen);
    });
    // OK is wired to confirm rather than accept, so a refused check keeps the dialog open.
    connect(okCancel.ok, &QPushButton::clicked, this, &FrmFileSettings::confirm);
    connect(okCancel.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// AutoPurge with the two sizes of the log, in bytes.
QHBoxLayout *FrmFileSettings::buildPurgeRow(const FileSettingsFields &fields)
{
    m_chkAutoPurgeLog = new QCheckBox(u"AutoPurge"_s, this);
    m_chkAutoPurgeLog->setObjectName(u"chkAutoPurgeLog"_s);
    m_chkAutoPurgeLog->setChecked(fields.AutoPurgeLog);
    m_txtAutoPurgeLimit = namedBox(this, "txtAutoPurgeLimit", fields.AutoPurgeLimit);
    m_txtAutoPurgeDownTo = namedBox(this, "txtAutoPurgeDownTo", fields.AutoPurgeDownTo);
    // Room for ten digits and a sign.
    const int numberWidth =
        m_txtAutoPurgeLimit->fontMetrics().horizontalAdvance(u"-0000000000"_s) + 12;
    // One fixed width for both size boxes keeps them from stretching; the stretch at the row's end
    // takes the spare room.
    m_txtAutoPurgeLimit->setFixedWidth(numberWidth);
    m_txtAutoPurgeDownTo->setFixedWidth(numberWidth);

    auto *purge = new QHBoxLayout;
    purge->addWidget(m_chkAutoPurgeLog);
    purge->addSpacing(8);
    purge->addWidget(buddyLabel(this, u"If over"_s, m_txtAutoPurgeLimit));
    purge->addWidget(m_txtAutoPurgeLimit);
    purge->addWidget(new QLabel(u"bytes,"_s, this));
    purge->addWidget(buddyLabel(this, u"reduce down to"_s, m_txtAutoPurgeDownTo));
    purge->addWidget(m_txtAutoPurgeDownTo);
    purge->addWidget(new QLabel(u"bytes"_s, this));
    purge->addStretch(1);
    return purge;
}

// Reads every box and the check box as shown, untrimmed; confirm builds the copy it hands to the
// logic from here.
FileSettingsFields FrmFileSettings::fields() const
{
    FileSettingsFields f;
    f.ReportSetPath = m_txtReportSetPath->text();
    f.LibraryPath = m_txtLibraryPath->text();
    f.ExportPath = m_txtExportPath->text();
    f.DefaultDataSource = m_txtDataSource->text();
    f.LogViewer = m_txtLogViewer->text();
    f.AutoPurgeLog = m_chkAutoPurgeLog->isChecked();
    f.AutoPurgeLimit = m_txtAutoPurgeLimit->text();
    f.AutoPurgeDownTo = m_txtAutoPurgeDownTo->text();
    return f;
}

QLineEdit *FrmFileSettings::box(FileSettingsBox which) const
{
    switch (which) {
    case FileSettingsBox::ReportSetPath:
        return m_txtReportSetPath;
    case FileSettingsBox::LibraryPath:
        return m_txtLibraryPath;
    case FileSettingsBox::ExportPath:
        return m_txtExportPath;
    case FileSettingsBox::AutoPurgeLimit:
        return m_txtAutoPurgeLimit;
    case FileSettingsBox::AutoPurgeDownTo:
        return m_txtAutoPurgeDownTo;
    }
    // Reached only with a value outside the enumerators, such as one made by a cast; the fallback
    // keeps setFocus from getting a null pointer.
    return m_txtAutoPurgeLimit;
}

void FrmFileSettings::confirm()
{
    // The logic takes this copy by reference and may trim the folder texts in it.
    FileSettingsFields f = fields();
    const std::optional<FileSettingsBox> refused = m_logic.confirm(f);
    // The folder boxes show their trimmed texts whatever the outcome.
    m_txtReportSetPath->setText(f.ReportSetPath);
    m_txtLibraryPath->setText(f.LibraryPath);
    m_txtExportPath->setText(f.ExportPath);
    if (refused) {
        box(*refused)->setFocus();
        return;
    }
    accept();
}

} // namespace orv
