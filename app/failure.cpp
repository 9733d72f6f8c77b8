/*
 * Turns a caught exception into a number and a text, formats that pair for the three kinds of
 * command, and runs a command so that an exception escaping it is shown through a Prompter instead
 * of propagating. runGuarded feeds the current exception to describeFailure and shows only the
 * description.
 */
#include "failure.h"

#include "prompter.h"

#include <new>
#include <stdexcept>
#include <system_error>

namespace orv {

Failure describeFailure(std::exception_ptr failure)
{
    try {
        // A null exception_ptr throws nothing and falls through to the generic result below.
        // Rethrowing lets the catch clauses sort the exception by type, most specific first, since
        // std::system_error derives from std::exception.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return {7, QStringLiteral("Out of memory")};
    } catch (const std::system_error &e) {
        return {e.code().value(), QString::fromLocal8Bit(e.what())};
    } catch (const std::exception &e) {
        return {1, QString::fromLocal8Bit(e.what())};
    } catch (...) {
    }
    return {1, QStringLiteral("Unexpected failure")};
}

QString failureMessage(const Failure &failure, FailureForm form)
{
    switch (form) {
    case FailureForm::FileDialog:
        return QStringLiteral("Error: %1 - %2").arg(failure.number).arg(failure.description);
    case FailureForm::Run:
        return QStringLiteral("Error #%1 - %2").arg(failure.number).arg(failure.description);
    case FailureForm::Plain:
        break;
    }
    return failure.description;
}

void runGuarded(Prompter &prompter, const std::function<void()> &command)
{
    try {
        command();
    } catch (...) {
        prompter.inform(describeFailure(std::current_exception()).description);
    }
}

} // namespace orv
