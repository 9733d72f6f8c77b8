/*
 * Implements the main window's view interface on its widgets. Each method turns one request from
 * the window logic into calls on the report list, the library, report and description boxes, the
 * indicator check boxes, the menus and the buttons. The logic owns the model and makes every
 * decision; these methods only push text, selection and enabled states to the widgets and read
 * back the list's selection and the description. The status text is also kept in a field, so it
 * reads back without the padding the label shows. The busy flag keeps each wait-cursor override
 * matched by exactly one restore.
 */
#include "filecommands.h"
#include "frmorvanta.h"
#include "reportlist.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <limits>

namespace orv {

namespace {
constexpr int kDescriptionLimit = 40;
}

// The MainView side of frmOrvanta: the primitive operations the window logic calls.

void FrmOrvanta::setRows(const QStringList &rows)
{
    m_lstReports->clear();
    m_lstReports->addItems(rows);
    // Whatever row the widget had as current before the refill, no row is left selected
    // afterwards.
    m_lstReports->clearSelection();
}

void FrmOrvanta::appendRow()
{
    m_lstReports->addItem(QString());
}

int FrmOrvanta::rowCount() const
{
    return m_lstReports->count();
}

QString FrmOrvanta::rowText(int row) const
{
    const QListWidgetItem *item = m_lstReports->item(row);
    // A row out of range reads as an empty string, so callers that test for emptiness treat it
    // like a blank row.
    return item ? item->text() : QString();
}

void FrmOrvanta::setRowText(int row, const QString &text)
{
    // A row out of range is ignored.
    if (QListWidgetItem *item = m_lstReports->item(row))
        item->setText(text);
}

int FrmOrvanta::selectedRow() const
{
    const QList<QListWidgetItem *> selected = m_lstReports->selectedItems();
    // The list allows a single selection, so the first selected item is the only one; with none
    // selected the result is -1.
    return selected.isEmpty() ? -1 : m_lstReports->row(selected.constFirst());
}

void FrmOrvanta::selectRow(int row)
{
    // Any row out of range, -1 included, clears the selection rather than leaving an older row
    // highlighted.
    if (row < 0 || row >= m_lstReports->count()) {
        m_lstReports->clearSelection();
        return;
    }
    // ClearAndSelect makes the row both the current row and the only selected one.
    m_lstReports->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void FrmOrvanta::focusReportList()
{
    m_lstReports->setFocus();
}

void FrmOrvanta::setLibraryText(const QString &text)
{
    m_txtLibrary->setText(text);
    // Cursor at 0 so that a long text shows its beginning, not its end.
    m_txtLibrary->setCursorPosition(0);
}

void FrmOrvanta::setReportText(const QString &text)
{
    m_txtReport->setText(text);
    m_txtReport->setCursorPosition(0);
}

void FrmOrvanta::setDescriptionText(const QString &text)
{
    // Lowering the limit first would cut the text still shown, and that cut would reach the
    // item through the change handling.
    m_txtDescription->setMaxLength(std::numeric_limits<int>::max());
    m_txtDescription->setText(text);
    // Example: a loaded 55-character description gets a limit of 55 and is kept whole; a
    // 10-character one gets 40. A text longer than 40 can be kept but not lengthened.
    m_txtDescription->setMaxLength(std::max<int>(kDescriptionLimit, int(text.size())));
}

QString FrmOrvanta::descriptionText() const
{
    return m_txtDescription->text();
}

void FrmOrvanta::setIndicators(const IndicatorTicks &ticks)
{
    for (int i = 0; i < kIndicatorCount; ++i)
        m_indicators[i]->setChecked(ticks[i]);
}

void FrmOrvanta::applyEnabling(const ControlEnabling &e)
{
    for (QCheckBox *check : m_indicators)
        check->setEnabled(e.indicators);
    m_cmdTimer->setEnabled(e.indicators);
    m_copyMenu->setEnabled(e.indicators);
    // The menu's own enabled state greys its entries; its menuAction greys its title in the menu
    // bar, so both are set.
    m_copyMenu->menuAction()->setEnabled(e.indicators);
    EnableReportsMenu(e.reportsGroup);
    m_cmdSelectReport->setEnabled(e.selectReport);
    m_actions->action(ActionId::ReportsDesign)->setEnabled(e.designReport);
    m_optionsMenu->menuAction()->setEnabled(e.options);
    for (QAction *a : m_optionsMenu->actions())
        a->setEnabled(e.options);
}

void FrmOrvanta::EnableReportsMenu(bool EnableThem)
{
    for (QAction *a : std::as_const(m_reportsGroup))
        a->setEnabled(EnableThem);
    for (int i = 0; i < kToolCount; ++i) {
        // Each toolbar slot's button follows the flag only when that slot's action belongs to the
        // reports group; the other buttons keep their state.
        if (m_reportsGroup.contains(m_actions->action(toolbarLayout()[i].id)))
            m_tools[i]->setEnabled(EnableThem);
    }
    m_cmdRun->setEnabled(EnableThem);
}

void FrmOrvanta::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void FrmOrvanta::setTimerLabel(const QString &text)
{
    m_lblTimerTime->setText(text);
}

void FrmOrvanta::setRecentFileCaptions(const QStringList &captions)
{
    // Actions beyond captions.size() are left with their old text and visibility; an empty list
    // changes nothing, not even the separator.
    for (int k = 0; k < captions.size(); ++k) {
        m_dashFileList->setVisible(true);
        if (k >= m_recentActions.size()) {
            QAction *entry = m_fileMenu->addAction(QString());
            // k is captured by value; object names and openRecentFile both count entries from 1.
            entry->setObjectName(QStringLiteral("mnuFileRecentFileList%1").arg(k + 1));
            connect(entry, &QAction::triggered, this,
                    [this, k] { guarded([this, k] { m_files->openRecentFile(k + 1); }); });
            m_recentActions.append(entry);
        }
        m_recentActions[k]->setText(captions.at(k));
        m_recentActions[k]->setVisible(true);
    }
}

void FrmOrvanta::writeStatus(const QString &text)
{
    m_status = text;
    // The two spaces pad the label only; statusText returns the text as given.
    m_picStatus->setText(QStringLiteral("  ") + text);
}

QString FrmOrvanta::statusText() const
{
    return m_status;
}

void FrmOrvanta::setBusy(bool busy)
{
    // A repeated state is ignored, so the override cursor is pushed at most once and restored only
    // when it was pushed.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FrmOrvanta::showCancelButton(bool running)
{
    m_cmdRun->setVisible(!running);
    m_cmdCancelSet->setVisible(running);
}

void FrmOrvanta::processEvents()
{
    // Lets pending paints and clicks be handled while a long operation holds the event loop.
    QCoreApplication::processEvents();
}

void FrmOrvanta::showInstructions()
{
    // Without an instructions callback this does nothing.
    if (m_instructionsDialog)
        m_instructionsDialog();
}

} // namespace orv
