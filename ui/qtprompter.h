#pragma once

#include "setfileprompts.h"

#include <QPointer>

class QWidget;

namespace orv {

// The program's prompter: one QMessageBox per prompt, modal to the given parent window.
class QtPrompter final : public SetFilePrompter
{
public:
    explicit QtPrompter(QWidget *parent = nullptr);
    void setParent(QWidget *parent);

    PromptAnswer ask(const Prompt &prompt) override;

    // Message texts carry CR LF (and sometimes a lone CR) as line breaks; a message box
    // wants plain line feeds.
    static QString displayText(const QString &text);

private:
    QPointer<QWidget> m_parent;
};

} // namespace orv
