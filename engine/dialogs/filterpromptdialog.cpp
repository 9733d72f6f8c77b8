/*
 * Shows the query text to edit, starting from initial, with the report's field names listed beside
 * it when there are any. Double-clicking a name inserts it at the text's cursor with no spaces
 * added. filter() returns the text exactly as typed, untrimmed.
 */
#include "filterpromptdialog.h"

#include "reportheader.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orv::rtdialogs {

FilterPromptDialog::FilterPromptDialog(const QString &initial, const QStringList &fieldNames,
                                       const ReportIdentity &report, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(reportWindowTitle(tr("Query"), report.name));
    m_text = new QPlainTextEdit(initial, this);
    m_text->setObjectName(QStringLiteral("txtFilter"));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("lstFields"));
    m_fields->addItems(fieldNames);
    // With no names the list is hidden, leaving the text alone in the grid.
    m_fields->setVisible(!fieldNames.isEmpty());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *layout = new QVBoxLayout(this);
    if (QFormLayout *rows = reportRows(report, this))
        layout->addLayout(rows);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    auto *label = new QLabel(tr("&Query expression"), this);
    label->setBuddy(m_text);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 1, 0);
    grid->addWidget(m_fields, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);

    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { m_text->insertPlainText(item->text()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    makeTitleFit(this);
}

QString FilterPromptDialog::filter() const
{
    return m_text->toPlainText();
}

} // namespace orv::rtdialogs
