#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace orv {

class ReportSet;

// Every occurrence of `search` in `text` replaced by `replacement`, compared exactly; the
// search goes on after the inserted text, which is never searched again.
QString ConvertCR(const QString &text, const QString &search, const QString &replacement);

// The rules of frmInstructions, without widgets. The set keeps the instructions as one
// line in which "||" stands for a line break; the dialog shows real line breaks (CR LF).
class InstructionsDialogLogic final
{
public:
    struct Fields
    {
        QString text; // with CR LF line breaks
        bool displayOnOpen = false;
    };

    static Fields load(const ReportSet &set);
    // Why OK cannot store the text, or nothing when it can.
    static std::optional<QString> refusal(const QString &text);
    // Instructions and DisplayInstructions from the dialog; marks the set changed. Every
    // line break becomes "||": a lone CR or LF (a pasted text, or a widget that ends its
    // lines with LF) too, since the one-line field cannot hold it otherwise.
    static void store(ReportSet &set, const Fields &fields);

    // Where the controls go in an inner size W x H: the buttons side by side at the
    // bottom, centred, `gap` apart from the middle and the bottom edge; the text over the
    // whole width down to the check box. A rule that would give a negative size is left out
    // (the control keeps its place).
    struct Layout
    {
        std::optional<int> okTop, okLeft, cancelLeft, textHeight;
    };
    static Layout layoutFor(QSize inner, QSize okSize, int checkHeight, int gap);
};

} // namespace orv
