#include "filterpromptdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

namespace orv::rtdialogs {

FilterPromptDialog::FilterPromptDialog(const QString &initial, const QStringList &fieldNames,
                                       QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Query"));
    m_text = new QPlainTextEdit(initial, this);
    m_text->setObjectName(QStringLiteral("txtFilter"));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("lstFields"));
    m_fields->addItems(fieldNames);
    m_fields->setVisible(!fieldNames.isEmpty());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *grid = new QGridLayout(this);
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
}

QString FilterPromptDialog::filter() const
{
    return m_text->toPlainText();
}

} // namespace orv::rtdialogs
