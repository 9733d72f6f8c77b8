#pragma once

#include "setfileprompts.h"

#include <cstdio>

namespace orv::cli {

// The prompter of a program without windows: every message goes to a stream (stderr), one
// line per line of the message, and every question takes its default button.
class StreamPrompter final : public SetFilePrompter
{
public:
    explicit StreamPrompter(std::FILE *stream = stderr) : m_stream(stream) {}
    PromptAnswer ask(const Prompt &prompt) override;

private:
    std::FILE *m_stream;
};

} // namespace orv::cli
