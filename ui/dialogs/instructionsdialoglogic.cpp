/*
 * Converts report-set instructions between the stored one-line form and the dialog's multi-line
 * text, refuses text the set file could not keep, and computes where frmInstructions places its
 * controls.
 */
#include "instructionsdialoglogic.h"

#include "blanks.h"
#include "reportset.h"
#include "settextrules.h"

namespace orv {

namespace {
const QString kStoredBreak = QStringLiteral("||");
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

// E.g. ("a||b", "||", "\r\n") gives "a\r\nb"; with "|" and "||", "a|b" gives "a||b" instead of
// growing without end.
QString ConvertCR(const QString &text, const QString &search, const QString &replacement)
{
    // An empty search would match at every position.
    if (search.isEmpty())
        return text;
    QString out = text;
    qsizetype at = out.indexOf(search);
    while (at >= 0) {
        out.replace(at, search.size(), replacement);
        at = out.indexOf(search, at + replacement.size());
    }
    return out;
}

InstructionsDialogLogic::Fields InstructionsDialogLogic::load(const ReportSet &set)
{
    // Spaces only, as the set reader trims; tabs and line breaks at the ends stay.
    const QString text = TrimBlanks(set.Instructions);
    // Only 'Y' turns the option on.
    return Fields{ConvertCR(text, kStoredBreak, kCrLf), set.DisplayInstructions == u'Y'};
}

std::optional<QString> InstructionsDialogLogic::refusal(const QString &text)
{
    if (!holdsFieldMarker(text))
        return std::nullopt;
    return QStringLiteral("The instructions cannot contain \"::\" (two colons in a row), "
                          "because the report set file could not keep the text after them. "
                          "Please change them.");
}

void InstructionsDialogLogic::store(ReportSet &set, const Fields &fields)
{
    // Order matters: CR LF first, then lone CRs, then all LFs back to CR LF. "a\rb\nc\r\nd"
    // becomes "a\r\nb\r\nc\r\nd" and is stored as "a||b||c||d".
    QString text = fields.text;
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), kCrLf);
    set.Instructions = ConvertCR(text, kCrLf, kStoredBreak);
    set.DisplayInstructions = fields.displayOnOpen ? u'Y' : u'N';
    set.Changed = true;
}

// E.g. inner 400x300, OK 80x25, check box 20, gap 8: okTop 267, okLeft 112, cancelLeft 208,
// textHeight 267-20-8-8 = 231.
InstructionsDialogLogic::Layout InstructionsDialogLogic::layoutFor(QSize inner, QSize okSize,
                                                                   int checkHeight, int gap)
{
    Layout l;
    const int okTop = inner.height() - okSize.height() - gap;
    if (okTop >= 0)
        l.okTop = okTop;
    const int okLeft = inner.width() / 2 - okSize.width() - gap;
    if (okLeft >= 0)
        l.okLeft = okLeft;
    l.cancelLeft = inner.width() / 2 + gap;
    const int textHeight = okTop - checkHeight - gap - gap;
    // No text height without a valid okTop.
    if (l.okTop && textHeight >= 0)
        l.textHeight = textHeight;
    return l;
}

} // namespace orv
