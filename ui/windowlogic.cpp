/*
 * Carries the set model's and the runs' requests to the MainView. It implements SetView and
 * RunView, reading items from ReportSet and recent files from AppSettings. It keeps a little state
 * of its own: the schedule flag, whether the Cancel button shows, the run engine and the FillBoxes
 * handler. The engine and handler are plugged in after construction, and until then fillBoxes does
 * nothing and RunInProgress reports false.
 */
#include "windowlogic.h"

#include "appsettings.h"
#include "mainview.h"
#include "pathhelpers.h"
#include "recentfiles.h"
#include "reportset.h"
#include "runengine.h"

namespace orv {

WindowLogic::WindowLogic(ReportSet &set, AppSettings &settings, Prompter &prompter, MainView &view)
    : m_set(set), m_settings(settings), m_prompter(prompter), m_view(view)
{
}

void WindowLogic::clearReportList()
{
    m_view.setRows({});
}

void WindowLogic::fillReportList()
{
    QStringList rows;
    rows.reserve(m_set.ItemCount);
    // Row i shows item i's description, so a row index doubles as an item index, as
    // descriptionChanged relies on.
    for (int i = 0; i < m_set.ItemCount; ++i)
        rows.append(m_set.item(i).Description);
    m_view.setRows(rows);
}

void WindowLogic::appendReportRow()
{
    m_view.appendRow();
    // Selects the row just appended: after appendRow it is the last one.
    m_view.selectRow(m_view.rowCount() - 1);
}

void WindowLogic::selectReportRow(int row)
{
    m_view.selectRow(row);
}

void WindowLogic::disableTimer()
{
    // Only the flag and label change; SetTimer's next tick sees the flag off and stops Timer1.
    m_timerOn = false;
    m_view.setTimerLabel(QString());
}

void WindowLogic::clearItemFields()
{
    m_view.setReportText(QString());
    m_view.setLibraryText(QString());
    m_view.setDescriptionText(QString());
    m_view.setIndicators(IndicatorTicks{});
}

void WindowLogic::fillBoxes(int index)
{
    if (m_fillBoxesHandler)
        m_fillBoxesHandler(index);
}

bool WindowLogic::RunInProgress() const
{
    return m_runEngine && m_runEngine->RunInProgress();
}

QString WindowLogic::formCaption() const
{
    QString caption = GetFileTitle(m_set.FilePath) + QStringLiteral(" - Orvanta");
    if (m_set.ReadOnly)
        caption += QStringLiteral(" (Read Only)");
    return caption;
}

void WindowLogic::setFormCaption()
{
    m_view.setCaption(formCaption());
}

void WindowLogic::EnableControls()
{
    // Enabling depends only on whether a row is selected and whether a run is under way.
    m_view.applyEnabling(enablingFor(m_view.selectedRow() != -1, RunInProgress()));
}

void WindowLogic::updateIndicators()
{
    m_view.setIndicators(indicatorsFor(m_set.currentItem()));
}

void WindowLogic::updateFileListMenu()
{
    QStringList captions;
    const QStringList &files = m_settings.RecentFiles;
    captions.reserve(files.size());
    // Captions are numbered from 1, while the file list is indexed from 0.
    for (int k = 1; k <= files.size(); ++k)
        captions.append(recentFileCaption(k, files.at(k - 1), m_settings.ReportSetPath));
    m_view.setRecentFileCaptions(captions);
}

void WindowLogic::showInstructions()
{
    m_view.showInstructions();
}

void WindowLogic::descriptionKeyPressed()
{
    m_set.Changed = true;
}

void WindowLogic::descriptionChanged(const QString &text)
{
    ReportItem *item = m_set.currentItem();
    // Needs both a selected row and a current item; otherwise typing changes neither a row nor an
    // item.
    if (m_view.selectedRow() == -1 || !item)
        return;
    m_view.setRowText(m_set.CurrentItem, text);
    item->Description = text;
}

} // namespace orv

namespace orv {

void WindowLogic::WriteStatus(const QString &text)
{
    m_view.writeStatus(text);
}

void WindowLogic::setBusy(bool busy)
{
    m_view.setBusy(busy);
}

void WindowLogic::SwitchRun_Cancel()
{
    // A toggle, not a setter: calls must come in pairs to restore the Run button.
    m_cancelShown = !m_cancelShown;
    m_view.showCancelButton(m_cancelShown);
    // Once, so that the Cancel button paints before the first report starts.
    if (m_cancelShown)
        m_view.processEvents();
}

void WindowLogic::focusReportList()
{
    m_view.focusReportList();
}

} // namespace orv
