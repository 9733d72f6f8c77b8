/*
 * Shows a report set's instructions in a plain text box with a "display on open" check box and OK
 * and Cancel, placed by hand rather than by a layout. The dialog is fixed at 480 by 320.
 * applyLayout runs once from the constructor and again on each resize; it asks
 * InstructionsDialogLogic for button positions and the text height and moves only what the logic
 * returns. OK asks the logic for a refusal of the text and closes only when none comes back.
 */
#include "frminstructions.h"

#include "prompter.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace orv {

FrmInstructions::FrmInstructions(const InstructionsDialogLogic::Fields &fields, Prompter &prompter,
                                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmInstructions"));
    setWindowTitle(QStringLiteral("Report Set Instructions"));

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtInstructions"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab types a tab character into the text instead of moving the focus.
    m_text->setTabChangesFocus(false);
    // Tab stops every eight blanks, as in a plain text editor (Qt's default is 80 pixels).
    m_text->setTabStopDistance(QFontMetricsF(m_text->font()).horizontalAdvance(u' ') * 8);
    // The widget ends its lines with LF.
    QString shown = fields.text;
    // Only CR LF pairs are folded; a lone CR stays as it is.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(shown);

    m_display = new QCheckBox(QStringLiteral("Display when set is opened"), this);
    m_display->setObjectName(QStringLiteral("chkDisplayInstOnOpen"));
    m_display->setChecked(fields.displayOnOpen);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        // At least 80 pixels wide at their natural height; no layout sizes them, so this is done
        // once here.
        b->resize(b->sizeHint().expandedTo(QSize(80, 0)));
    }
    // Sized once because no layout manages it; its height feeds layoutFor.
    m_display->resize(m_display->sizeHint());
    connect(m_ok, &QPushButton::clicked, this, &FrmInstructions::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(480, 320);
    applyLayout();
    m_text->setFocus();
}

InstructionsDialogLogic::Fields FrmInstructions::fields() const
{
    // The text comes back as the widget holds it, with LF line ends, not the CR LF that may have
    // come in.
    return {m_text->toPlainText(), m_display->isChecked()};
}

void FrmInstructions::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyLayout();
}

void FrmInstructions::applyLayout()
{
    // 50 twips, the distance of the layout rule, on this screen.
    const int gap = qMax(1, qRound(50.0 * logicalDpiY() / 1440.0));
    // At 96 dpi the gap is round(50 × 96 / 1440) = round(3.33) = 3 pixels; qMax keeps it at least
    // 1 on a very low dpi.
    const auto l =
        InstructionsDialogLogic::layoutFor(size(), m_ok->size(), m_display->height(), gap);
    // okTop moves both buttons to one row; okLeft and cancelLeft each move one button sideways,
    // and an empty value leaves that coordinate as it was.
    if (l.okTop) {
        m_ok->move(m_ok->x(), *l.okTop);
        m_cancel->move(m_cancel->x(), *l.okTop);
    }
    if (l.okLeft)
        m_ok->move(*l.okLeft, m_ok->y());
    if (l.cancelLeft)
        m_cancel->move(*l.cancelLeft, m_cancel->y());
    m_text->move(0, 0);
    // Without a textHeight the box keeps its current height but still spans the full width.
    m_text->resize(width(), l.textHeight.value_or(m_text->height()));
    // The check box stands at the left edge between the text and the buttons.
    m_display->move(gap * 2, m_text->height() + gap);
}

void FrmInstructions::okClicked()
{
    const InstructionsDialogLogic::Fields f = fields();
    // Only the text is checked; the check box never blocks OK.
    if (const auto refusal = InstructionsDialogLogic::refusal(f.text)) {
        m_prompter.inform(*refusal, PromptIcon::Exclamation);
        return;
    }
    accept();
}

} // namespace orv
