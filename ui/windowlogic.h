#pragma once

#include "runview.h"
#include "setview.h"
#include "windowrules.h"

#include <functional>

namespace orv {

struct AppSettings;
class MainView;
class Prompter;
class ReportSet;
class RunEngine;

// The main window's side of the set model: the list, the title, the indicators, the
// enabling rules, the recent-files menu and the description box, applied to a MainView.
// The model calls it as its SetView, the runs as their RunView.
class WindowLogic final : public SetView, public RunView
{
public:
    WindowLogic(ReportSet &set, AppSettings &settings, Prompter &prompter, MainView &view);

    // The runs, made after this logic; RunInProgress() asks them (a set run or a
    // single-report run is under way, never a preview).
    void setRunEngine(const RunEngine *engine) { m_runEngine = engine; }
    const RunEngine *runEngine() const { return m_runEngine; }
    bool RunInProgress() const;
    // The scheduled run is armed (the timer dialog sets it; NewSet switches it off).
    bool TimerOn() const { return m_timerOn; }
    void setTimerOn(bool on) { m_timerOn = on; }

    // FillBoxes lives with the report selection; the composer plugs it in here.
    void setFillBoxesHandler(std::function<void(int index)> handler)
    {
        m_fillBoxesHandler = std::move(handler);
    }

    // SetView
    void clearReportList() override;
    void fillReportList() override;
    void appendReportRow() override;
    void selectReportRow(int row) override;
    void disableTimer() override;
    void clearItemFields() override;
    void fillBoxes(int index) override;
    void setFormCaption() override;
    void updateIndicators() override;
    void updateFileListMenu() override;
    void showInstructions() override;

    // RunView
    void WriteStatus(const QString &text) override;
    void setBusy(bool busy) override;
    void SwitchRun_Cancel() override;
    void EnableControls() override;
    void focusReportList() override;
    bool cancelShown() const { return m_cancelShown; }

    // Operations under their routine names.
    void FillReportList() { fillReportList(); }
    void UpdateIndicators() { updateIndicators(); }
    void SetFormCaption() { setFormCaption(); }
    void UpdateFileListMenu() { updateFileListMenu(); }
    void FillBoxes(int index) { fillBoxes(index); }

    // "Untitled.ovs - Orvanta", with " (Read Only)" after a read-only opening.
    QString formCaption() const;

    // txtDescription: any key marks the set changed; every change of the text goes to
    // item c and its row while the list has a selected row.
    void descriptionKeyPressed();
    void descriptionChanged(const QString &text);

    ReportSet &set() { return m_set; }
    MainView &view() { return m_view; }
    Prompter &prompter() { return m_prompter; }
    AppSettings &settings() { return m_settings; }

private:
    ReportSet &m_set;
    AppSettings &m_settings;
    Prompter &m_prompter;
    MainView &m_view;
    const RunEngine *m_runEngine = nullptr;
    bool m_timerOn = false;
    std::function<void(int index)> m_fillBoxesHandler;
    bool m_cancelShown = false;
};

} // namespace orv
