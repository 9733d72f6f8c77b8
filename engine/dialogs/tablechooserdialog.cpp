/*
 * Lets the user pick one name from a list of table names the caller has already read. The
 * constructor fills the list, selects the entry matching `current` if there is one, and keeps OK
 * enabled only while an item is current. A double-click accepts at once, and table() returns the
 * current item's text after the dialog closes.
 */
#include "tablechooserdialog.h"

#include "rtdialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::rtdialogs {

TableChooserDialog::TableChooserDialog(const QStringList &tables, const QString &current,
                                       const QString &dataSourceLabel, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Select Table"));
    m_tables = new QListWidget(this);
    m_tables->setObjectName(QStringLiteral("lstTables"));
    m_tables->addItems(tables);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *layout = new QVBoxLayout(this);
    auto *source = new QLabel(dataSourceLabel, this);
    source->setObjectName(QStringLiteral("lblDataSource"));
    layout->addWidget(source);
    layout->addWidget(m_tables);
    layout->addWidget(m_buttons);

    // Table names compare without case, as the databases we read treat them.
    const QList<QListWidgetItem *> match = m_tables->findItems(current, Qt::MatchFixedString);
    // An empty `current` is skipped so that it never selects a table whose name is empty.
    if (!current.isEmpty() && !match.isEmpty())
        m_tables->setCurrentItem(match.first());

    // One lambda serves both the signal and the first call below, which disables OK when nothing
    // is selected at the start.
    auto update = [this] {
        m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_tables->currentItem() != nullptr);
    };
    connect(m_tables, &QListWidget::currentItemChanged, this, update);
    connect(m_tables, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    update();
    makeTitleFit(this);
}

QString TableChooserDialog::table() const
{
    const QListWidgetItem *item = m_tables->currentItem();
    // Empty when no item is current, as with an empty table list.
    return item ? item->text() : QString();
}

} // namespace orv::rtdialogs
