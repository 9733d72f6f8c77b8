#pragma once

#include "logevent.h"
#include "prompter.h"

namespace orv {

// The program's words for what an operation on a set's run log met: the exact text, title,
// icon and buttons the user sees. The window, the run engine and orvanta-run show these.
Prompt logPrompt(const LogEvent &event);

} // namespace orv
