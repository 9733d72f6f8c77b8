#pragma once

#include "logprompts.h"
#include "prompter.h"
#include "setfileevent.h"

namespace orv {

// The program's words for what a set file operation met: the exact text and icon the user
// sees. The window and orvanta-run both show these, so they live here, without a widget.
Prompt setFilePrompt(const SetFileEvent &event);
// The text of the item limit (TooManyItems), for callers that check before adding.
QString tooManyItemsMessage();

// A prompter that tells each set file event, and each event of the set's run log
// (logPrompt), in those words, asked like any other message. The program's prompters (the
// message boxes, the runner's stream) derive from it.
class SetFilePrompter : public Prompter
{
public:
    PromptAnswer tell(const SetFileEvent &event) final { return ask(setFilePrompt(event)); }
    PromptAnswer tell(const LogEvent &event) final { return ask(logPrompt(event)); }
};

} // namespace orv
