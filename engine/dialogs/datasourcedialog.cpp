/*
 * Picks a report's data source from three inputs: the ODBC list, a SQLite path typed or browsed,
 * and a read-only server URI filled by ServerDialog. Choosing in one input clears the other two,
 * and dataSource() reads the file box first, then the server box, then the list selection.
 * updateButtons runs after each change; it enables OK only while dataSource() is non-empty and
 * shows the missing-file note from fileIsMissing. The constructor puts the current value into the
 * list, the server box or the file box, in that order of preference.
 */
#include "datasourcedialog.h"

#include "rtdialogs.h"
#include "serveraddress.h"
#include "serverdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace orv::rtdialogs {

DataSourceDialog::DataSourceDialog(const QStringList &dsns, const QString &current,
                                   const QString &baseDir, QWidget *parent)
    : QDialog(parent), m_baseDir(baseDir)
{
    setWindowTitle(tr("Select Data Source"));
    m_dsns = new QListWidget(this);
    m_dsns->setObjectName(QStringLiteral("lstDataSources"));
    m_dsns->addItems(dsns);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txtFile"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *grid = new QGridLayout(this);
    auto *listLabel = new QLabel(tr("&ODBC data sources"), this);
    listLabel->setBuddy(m_dsns);
    grid->addWidget(listLabel, 0, 0, 1, 3);
    grid->addWidget(m_dsns, 1, 0, 1, 3);
    auto *fileLabel = new QLabel(tr("&SQLite file"), this);
    fileLabel->setBuddy(m_file);
    grid->addWidget(fileLabel, 2, 0);
    grid->addWidget(m_file, 2, 1);
    grid->addWidget(browse, 2, 2);
    m_missing = new QLabel(tr("This file does not exist: the report cannot read it."), this);
    m_missing->setObjectName(QStringLiteral("lblFileMissing"));
    m_missing->setWordWrap(true);
    m_missing->hide();
    grid->addWidget(m_missing, 3, 1, 1, 2);
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setReadOnly(true);
    // Wide enough for a whole URI of a host, port, database and user of common lengths.
    m_server->setMinimumWidth(m_server->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 46);
    auto *server = new QPushButton(tr("Se&rver..."), this);
    server->setObjectName(QStringLiteral("cmdServer"));
    auto *serverLabel = new QLabel(tr("Database server"), this);
    serverLabel->setBuddy(server);
    grid->addWidget(serverLabel, 4, 0);
    grid->addWidget(m_server, 4, 1);
    grid->addWidget(server, 4, 2);
    grid->addWidget(m_buttons, 5, 0, 1, 3);

    // MatchFixedString compares the whole text without regard to case.
    const QList<QListWidgetItem *> match = m_dsns->findItems(current, Qt::MatchFixedString);
    const auto address = ServerAddress::fromUri(current);
    // An empty current never selects a list entry.
    if (!current.isEmpty() && !match.isEmpty())
        m_dsns->setCurrentItem(match.first());
    else if (address)
        m_server->setText(address->uri()); // shown and kept without a password
    else
        m_file->setText(current);

    // Only a non-empty selection clears the others: browse and chooseServer clear the selection
    // after setting their own box, and that emits this signal again with nothing selected.
    connect(m_dsns, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_dsns->selectedItems().isEmpty()) {
            m_file->clear();
            m_server->clear();
        }
        updateButtons();
    });
    // textEdited comes only from typing, not from setText or clear, so the other handlers' changes
    // do not come back here; emptying the box clears nothing.
    connect(m_file, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty()) {
            m_dsns->clearSelection();
            m_server->clear();
        }
        updateButtons();
    });
    // A double-click first selects the entry, which has already cleared the other boxes, so the
    // list entry is the answer.
    connect(m_dsns, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(browse, &QPushButton::clicked, this, &DataSourceDialog::browse);
    connect(server, &QPushButton::clicked, this, &DataSourceDialog::chooseServer);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateButtons();
    makeTitleFit(this);
}

QString DataSourceDialog::dataSource() const
{
    const QString file = m_file->text().trimmed();
    if (!file.isEmpty()) {
        // Inside the library's folder: relative, so it fits the 50-character field and moves
        // with the library.
        if (!m_baseDir.isEmpty() && QFileInfo(file).isAbsolute()) {
            // With base /lib, "/lib/data/a.db" becomes "data/a.db"; "/other/b.db" gives
            // "../other/b.db", which starts with "..", so the absolute path is kept.
            const QString rel = QDir(m_baseDir).relativeFilePath(file);
            if (!rel.startsWith(QLatin1String("..")))
                return rel;
        }
        return file;
    }
    // The server box holds text only from a URI written by chooseServer or by the constructor.
    if (!m_server->text().isEmpty())
        return m_server->text();
    const QList<QListWidgetItem *> selected = m_dsns->selectedItems();
    // The first selected entry; empty when nothing is selected, which disables OK.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void DataSourceDialog::chooseServer()
{
    QString start = m_server->text();
    if (start.isEmpty() && ServerAddress::isServerUri(m_file->text()))
        start = m_file->text(); // a URI typed into the file box
    ServerDialog dialog(start, this);
    // Cancel leaves all three boxes as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_server->setText(dialog.address().uri());
    m_file->clear();
    m_dsns->clearSelection();
    updateButtons();
}

void DataSourceDialog::browse()
{
    // Starts in the library's folder; an absolute path chosen there is made relative by
    // dataSource.
    const QString chosen = QFileDialog::getOpenFileName(
        this, tr("SQLite File"), m_baseDir,
        tr("SQLite databases (*.sqlite *.sqlite3 *.db);;All files (*)"));
    // A cancelled dialog returns empty and nothing changes.
    if (chosen.isEmpty())
        return;
    m_file->setText(chosen);
    m_dsns->clearSelection();
    m_server->clear();
    updateButtons();
}

bool DataSourceDialog::fileIsMissing(const QString &file, const QString &baseDir)
{
    const QString path = file.trimmed();
    // Only a path can be missing: an empty box or a server URI typed into it is never reported.
    if (path.isEmpty() || ServerAddress::isServerUri(path))
        return false;
    const QFileInfo info(
        QFileInfo(path).isAbsolute() || baseDir.isEmpty() ? path : QDir(baseDir).filePath(path));
    // isFile is also false for a folder, so a folder counts as missing.
    return !info.isFile();
}

void DataSourceDialog::updateButtons()
{
    // Called after each change to the three boxes and once from the constructor.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!dataSource().isEmpty());
    m_missing->setVisible(fileIsMissing(m_file->text(), m_baseDir));
}

} // namespace orv::rtdialogs
