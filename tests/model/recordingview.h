/*
 * Records each SetView callback as a short word in a public list, so a test can compare the exact
 * order of window updates the model asked for. Calls that take a number append it after a space,
 * for example selectReportRow(3) records "selectRow 3". Several words differ from the method
 * names, such as "caption" for setFormCaption and "recentMenu" for updateFileListMenu.
 */
#pragma once

#include "setview.h"

#include <QStringList>

namespace orv::test {

// A SetView that writes down what the model asked of the window, one word per call.
class RecordingView final : public SetView
{
public:
    // Grows in call order; nothing in this class empties it, so a test clears or reads it between
    // steps.
    QStringList calls;

    void clearReportList() override { calls << QStringLiteral("clearList"); }
    void fillReportList() override { calls << QStringLiteral("fillList"); }
    void appendReportRow() override { calls << QStringLiteral("appendRow"); }
    void selectReportRow(int row) override { calls << u"selectRow " + QString::number(row); }
    void disableTimer() override { calls << QStringLiteral("disableTimer"); }
    void clearItemFields() override { calls << QStringLiteral("clearFields"); }
    void fillBoxes(int index) override { calls << u"fillBoxes " + QString::number(index); }
    void setFormCaption() override { calls << QStringLiteral("caption"); }
    void EnableControls() override { calls << QStringLiteral("enable"); }
    void updateIndicators() override { calls << QStringLiteral("indicators"); }
    void updateFileListMenu() override { calls << QStringLiteral("recentMenu"); }
    void showInstructions() override { calls << QStringLiteral("instructions"); }
};

} // namespace orv::test
