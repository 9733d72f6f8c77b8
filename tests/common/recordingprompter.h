#pragma once

#include "setfileprompts.h"

#include <QList>

namespace orv::test {

// A prompter for tests: records every prompt and answers from a script (front first);
// when the script is empty it answers with the prompt's default button.
class RecordingPrompter final : public SetFilePrompter
{
public:
    QList<Prompt> prompts;
    QList<PromptAnswer> script;

    PromptAnswer ask(const Prompt &prompt) override
    {
        prompts.append(prompt);
        return script.isEmpty() ? prompt.defaultAnswer : script.takeFirst();
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Prompt &p : prompts)
            all.append(p.text);
        return all;
    }
};

} // namespace orv::test
