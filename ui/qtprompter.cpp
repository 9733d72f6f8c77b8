/*
 * Shows each Prompt as a modal QMessageBox. The program's icon, button-set and answer values are
 * mapped to Qt's, and the clicked button is mapped back. The text is shown as plain text with its
 * line breaks normalised, and Escape picks Cancel where present, else No, else OK.
 */
#include "qtprompter.h"

#include <QMessageBox>

namespace orv {

namespace {

QMessageBox::StandardButton toButton(PromptAnswer a)
{
    switch (a) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    }
    // This return serves only values outside the enum, which default to OK.
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons toButtons(PromptButtons b)
{
    switch (b) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(PromptIcon i)
{
    switch (i) {
    case PromptIcon::None:
        return QMessageBox::NoIcon;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The escape answer of a box: Cancel where there is one, else No, else OK.
QMessageBox::StandardButton escapeButton(PromptButtons b)
{
    switch (b) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        return QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

QtPrompter::QtPrompter(QWidget *parent) : m_parent(parent) {}

void QtPrompter::setParent(QWidget *parent)
{
    m_parent = parent;
}

QString QtPrompter::displayText(const QString &text)
{
    QString t = text;
    // CR LF is replaced before any lone CR; in the reverse order each CR LF would become two line
    // feeds.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

PromptAnswer QtPrompter::ask(const Prompt &prompt)
{
    QMessageBox box(toIcon(prompt.icon), prompt.title, displayText(prompt.text),
                    toButtons(prompt.buttons), m_parent);
    // Plain text, so markup characters in a message show exactly as typed.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(toButton(prompt.defaultAnswer));
    box.setEscapeButton(escapeButton(prompt.buttons));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        break;
    }
    // Any other result of exec maps to OK for an OK-only box and to Cancel otherwise.
    return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

} // namespace orv
