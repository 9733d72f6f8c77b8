#include "progresswindow.h"

#include "reportheader.h"
#include "rtdialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace orv::rtdialogs {

std::unique_ptr<ProgressWindow> ProgressWindow::open(const QString &reportName,
                                                     const QString &reportTitle, QWidget *parent)
{
    if (!widgetsAvailable())
        return nullptr;
    auto window =
        std::make_unique<ProgressWindow>(reportName, reportTitle, parent ? parent : hostWindow());
    window->show();
    return window;
}

ProgressWindow::ProgressWindow(const QString &reportName, const QString &reportTitle,
                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(reportWindowTitle(tr("Running Report"), reportName));
    setModal(false);
    auto *title = new QLabel(reportTitle, this);
    title->setObjectName(QStringLiteral("lblReport"));
    m_rows = new QLabel(QStringLiteral("0"), this);
    m_rows->setObjectName(QStringLiteral("lblRows"));
    m_pages = new QLabel(QStringLiteral("0"), this);
    m_pages->setObjectName(QStringLiteral("lblPages"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *form = new QFormLayout(this);
    form->addRow(title);
    form->addRow(tr("Rows"), m_rows);
    form->addRow(tr("Pages"), m_pages);
    form->addRow(cancel);
    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    makeTitleFit(this);
}

void ProgressWindow::setProgress(qint64 rows, int pages)
{
    const QLocale locale;
    m_rows->setText(locale.toString(rows));
    m_pages->setText(locale.toString(pages));
}

void ProgressWindow::reject()
{
    // The window stays up until the run has stopped and closes it.
    m_cancel = true;
}

} // namespace orv::rtdialogs
