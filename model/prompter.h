#pragma once

#include <QString>

namespace orv {

struct LogEvent;
struct SetFileEvent;

enum class PromptIcon { None, Information, Exclamation, Question, Critical };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// One message box: the exact text, title, icon, buttons and default button.
struct Prompt
{
    QString text;
    QString title = QStringLiteral("Orvanta");
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    PromptAnswer defaultAnswer = PromptAnswer::Ok;
};

// Every message the program shows goes through a Prompter. The GUI shows a message box;
// the command-line runner prints to stderr and answers with the default button; tests
// script the answers and record what was asked.
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer ask(const Prompt &prompt) = 0;
    // What a set file operation met, as a value: the prompter chooses the words (the
    // program's through SetFilePrompter, app/setfileprompts.h) and returns the answer.
    virtual PromptAnswer tell(const SetFileEvent &event) = 0;
    // What an operation on a set's run log met, the same way (app/logprompts.h).
    virtual PromptAnswer tell(const LogEvent &event) = 0;

    // Shorthand for a message with only an OK button.
    void inform(const QString &text, PromptIcon icon = PromptIcon::None,
                const QString &title = QStringLiteral("Orvanta"))
    {
        ask(Prompt{text, title, icon, PromptButtons::Ok, PromptAnswer::Ok});
    }
};

} // namespace orv
