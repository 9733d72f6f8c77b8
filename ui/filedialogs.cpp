/*
 * Implements the file dialogs with QFileDialog. QtNameFilters converts the pipe-separated filter
 * text, and open and save both go through run. run builds one dialog from a FileDialogSpec, adds
 * the optional read-only box and Help button, and returns the first selected path with the box's
 * state.
 */
#include "filedialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QPushButton>

namespace orv {

QStringList QtNameFilters(const QString &pipeFilter)
{
    QStringList filters;
    const QStringList parts = pipeFilter.split(u'|');
    // Walks description and pattern pairs, and a trailing description without a pattern is
    // dropped. Example: "Report Sets (*.ovs)|*.ovs|All files (*.*)|*.*" gives "Report Sets (*.ovs)
    // (*.ovs)" and "All files (*.*) (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts.at(i + 1).trimmed();
        // Several patterns in one entry are separated by semicolons and joined with spaces, which
        // is the form Qt expects.
        QStringList patterns = pattern.split(u';', Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QStringLiteral("*.*"))
                p = QStringLiteral("*");
        }
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

QtFileDialogs::QtFileDialogs(QWidget *parent) : m_parent(parent) {}

std::optional<FileDialogChoice> QtFileDialogs::run(const FileDialogSpec &spec, bool saving)
{
    QFileDialog dialog(m_parent, spec.title, spec.folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(QtNameFilters(spec.filter));
    dialog.setDefaultSuffix(spec.defaultExtension);
    if (saving) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The replace question is the program's own.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(spec.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!spec.fileName.isEmpty())
        dialog.selectFile(spec.fileName);
    QCheckBox *readOnly = nullptr;
    // The box is added as a new last row spanning every column, but only when the dialog's layout
    // is a QGridLayout.
    if (spec.showReadOnly) {
        readOnly = new QCheckBox(QStringLiteral("Open as &read-only"), &dialog);
        readOnly->setObjectName(QStringLiteral("chkReadOnly"));
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
    }
    // The Help button needs both a showHelp callback and a page, and the page is copied into the
    // connection.
    if (showHelp && !spec.helpPage.isEmpty()) {
        if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
            QPushButton *help = box->addButton(QDialogButtonBox::Help);
            help->setObjectName(QStringLiteral("cmdHelp"));
            QObject::connect(box, &QDialogButtonBox::helpRequested, &dialog,
                             [this, page = spec.helpPage] { showHelp(page); });
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileDialogChoice choice;
    choice.path = dialog.selectedFiles().constFirst();
    // readOnly is false whenever the box was never created.
    choice.readOnly = readOnly && readOnly->isChecked();
    return choice;
}

std::optional<FileDialogChoice> QtFileDialogs::open(const FileDialogSpec &spec)
{
    return run(spec, false);
}

std::optional<FileDialogChoice> QtFileDialogs::save(const FileDialogSpec &spec)
{
    return run(spec, true);
}

} // namespace orv
