/*
 * Builds the shared top of the run-time prompts: a window title that joins a dialog's purpose with
 * the report's name, and a form of selectable labels naming the report and its library file. The
 * returned layout has no parent, so the caller places it in its own dialog.
 */
#include "reportheader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>

namespace orv::rtdialogs {

QString reportWindowTitle(const QString &what, const QString &reportName)
{
    const QString name = reportName.trimmed();
    // Example: what "Query" and name " Sales " give "Query - Sales"; a blank name gives just
    // "Query".
    return name.isEmpty() ? what : QStringLiteral("%1 - %2").arg(what, name);
}

QFormLayout *reportRows(const ReportIdentity &report, QWidget *parent)
{
    const QString name = report.name.trimmed();
    if (name.isEmpty())
        return nullptr;
    auto *form = new QFormLayout;
    auto add = [&](const char *objectName, const QString &label, const QString &text) {
        auto *value = new QLabel(text, parent);
        value->setObjectName(QString::fromLatin1(objectName));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, value);
        return value;
    };
    add("lblReport", QCoreApplication::translate("rtdialogs", "Report"), name);
    const QString library = report.library.trimmed();
    if (!library.isEmpty()) {
        // The file's name keeps the dialog narrow; the whole path is one hover away.
        add("lblLibrary", QCoreApplication::translate("rtdialogs", "Library"),
            QFileInfo(library).fileName())
            ->setToolTip(library);
    }
    return form;
}

} // namespace orv::rtdialogs
