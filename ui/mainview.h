#pragma once

#include "windowrules.h"

#include <QString>
#include <QStringList>

namespace orv {

// The primitive operations of the main window's widgets, as the window logic needs them.
// frmOrvanta implements it with its controls; tests implement it with plain fields.
class MainView
{
public:
    virtual ~MainView() = default;

    // lstReports. The selected row is the list's own (-1 when none); it is not the current
    // item. setRows leaves no row selected.
    virtual void setRows(const QStringList &rows) = 0;
    virtual void appendRow() = 0;
    virtual int rowCount() const = 0;
    virtual QString rowText(int row) const = 0;
    virtual void setRowText(int row, const QString &text) = 0;
    virtual int selectedRow() const = 0;
    virtual void selectRow(int row) = 0;
    virtual void focusReportList() = 0;

    // The report frame. Setting the description box runs the box's change handling, as a
    // typed change does.
    virtual void setLibraryText(const QString &text) = 0;
    virtual void setReportText(const QString &text) = 0;
    virtual void setDescriptionText(const QString &text) = 0;
    virtual QString descriptionText() const = 0;

    virtual void setIndicators(const IndicatorTicks &ticks) = 0;
    virtual void applyEnabling(const ControlEnabling &enabling) = 0;

    virtual void setCaption(const QString &caption) = 0;
    virtual void setTimerLabel(const QString &text) = 0;
    // The recent-files menu: one caption per entry, in order. Entries are only ever added.
    virtual void setRecentFileCaptions(const QStringList &captions) = 0;

    virtual void writeStatus(const QString &text) = 0;
    virtual void setBusy(bool busy) = 0; // the hourglass pointer
    // SwitchRun_Cancel: `running` shows Cancel in the place of Run Set.
    virtual void showCancelButton(bool running) = 0;
    // One turn of the event loop.
    virtual void processEvents() = 0;
    virtual void showInstructions() = 0;
};

} // namespace orv
