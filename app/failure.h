#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace orv {

class Prompter;

// An unexpected failure of a command as the user is told about it: a number and a
// description. Commands that use a file dialog show "Error: n - description", the run
// commands "Error #n - description", the others the description alone.
struct Failure
{
    int number = 0;
    QString description;
};

// The number and description of a caught exception: a system error keeps its errno, an
// exhausted memory is 7 ("Out of memory"), every other failure 1 with its own text.
Failure describeFailure(std::exception_ptr failure);

enum class FailureForm {
    Plain,      // the description alone
    FileDialog, // "Error: n - description"
    Run         // "Error #n - description"
};

QString failureMessage(const Failure &failure, FailureForm form);

// Runs a window's command; a failure that escapes it is told to the user, plainly.
void runGuarded(Prompter &prompter, const std::function<void()> &command);

} // namespace orv
