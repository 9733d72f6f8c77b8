/*
 * Stands in for the main window in window-logic tests. Each setter stores its value in a public
 * field the test reads back, and each getter answers from those fields. Row calls ignore
 * out-of-range indices, and a selection outside the rows becomes -1. setDescriptionText is the
 * only method that calls back into the attached WindowLogic, and it does so only when the text
 * actually differs. processEvents counts each turn and then runs the test's hook, so a test can
 * act in the middle of a long operation.
 */
#pragma once

#include "mainview.h"
#include "windowlogic.h"

#include <functional>

namespace orv::test {

// A MainView of plain fields. Setting the description box runs the window logic's change
// handling, as the real text box's textChanged does (and only when the text changes).
class FakeMainView final : public MainView
{
public:
    QStringList rows;
    int selected = -1;
    QString library, report, description;
    IndicatorTicks ticks{};
    ControlEnabling enabling;
    QString caption, timerLabel, status;
    QStringList recentCaptions;
    bool busy = false;
    bool cancelShown = false;
    int eventTurns = 0;
    // When this is null, description changes are stored but not passed on, so a view can be filled
    // before its logic is attached.
    WindowLogic *logic = nullptr;
    // Runs when the program turns the event loop (a test "clicks" here).
    std::function<void()> onProcessEvents;

    void setRows(const QStringList &r) override
    {
        rows = r;
        // New rows invalidate any old index, so the selection is cleared.
        selected = -1;
    }
    void appendRow() override { rows.append(QString()); }
    int rowCount() const override { return int(rows.size()); }
    QString rowText(int row) const override
    {
        return row >= 0 && row < rows.size() ? rows.at(row) : QString();
    }
    void setRowText(int row, const QString &text) override
    {
        if (row >= 0 && row < rows.size())
            rows[row] = text;
    }
    int selectedRow() const override { return selected; }
    // An out-of-range row, including any row of an empty list, leaves nothing selected (-1)
    // instead of a dangling index.
    void selectRow(int row) override { selected = row >= 0 && row < rows.size() ? row : -1; }
    void focusReportList() override {}
    void setLibraryText(const QString &t) override { library = t; }
    void setReportText(const QString &t) override { report = t; }
    void setDescriptionText(const QString &t) override
    {
        // This guard keeps a logic handler that writes back the same text from calling itself
        // again without end.
        if (t == description)
            return;
        description = t;
        if (logic)
            logic->descriptionChanged(t);
    }
    QString descriptionText() const override { return description; }
    void setIndicators(const IndicatorTicks &t) override { ticks = t; }
    void applyEnabling(const ControlEnabling &e) override { enabling = e; }
    void setCaption(const QString &c) override { caption = c; }
    void setTimerLabel(const QString &t) override { timerLabel = t; }
    void setRecentFileCaptions(const QStringList &c) override { recentCaptions = c; }
    void writeStatus(const QString &t) override { status = t; }
    void setBusy(bool b) override { busy = b; }
    void showCancelButton(bool running) override { cancelShown = running; }
    void processEvents() override
    {
        ++eventTurns;
        if (onProcessEvents)
            onProcessEvents();
    }
    void showInstructions() override {}
};

} // namespace orv::test
