/*
 * Maps each LogEvent kind to the Prompt the user sees, building the text from the event's path,
 * viewer, sizes and errno values. Helpers supply the reason behind a failed write or purge. Only
 * the purge question asks Yes/No. Every other kind becomes a message of text and icon, with the
 * Prompt's remaining fields left at their defaults.
 */
#include "logprompts.h"

#include <cstring>

namespace orv {

namespace {

QString systemReason(int errorNumber)
{
    // strerror gives the C library's text for an errno in the locale's encoding, hence
    // fromLocal8Bit.
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Why a record cannot go to the log, or did not.
QString notWrittenReason(const LogEvent &event)
{
    switch (event.reason) {
    case LogEvent::Reason::SymbolicLink:
        return QStringLiteral("it is a symbolic link, and the log is never written through one.");
    case LogEvent::Reason::NotRegularFile:
        return QStringLiteral("it is not a regular file.");
    case LogEvent::Reason::SystemError:
        break;
    }
    // A system error gives the errno's text. A nonzero leftErrorNumber adds a second text, for the
    // part of the record left at the log's end.
    QString reason = systemReason(event.errorNumber);
    if (event.leftErrorNumber != 0)
        reason +=
            u" A part of it stays at the end of the log: " + systemReason(event.leftErrorNumber);
    return reason;
}

// Why a purge left the log as it was.
QString purgeFailedReason(const LogEvent &event)
{
    if (event.reason == LogEvent::Reason::SymbolicLink)
        return event.path + u" is a symbolic link; a log is never replaced through one.";
    return systemReason(event.errorNumber);
}

Prompt message(const QString &text, PromptIcon icon)
{
    Prompt prompt;
    prompt.text = text;
    prompt.icon = icon;
    return prompt;
}

} // namespace

Prompt logPrompt(const LogEvent &event)
{
    using Kind = LogEvent::Kind;
    switch (event.kind) {
    case Kind::NotWritable:
        return message(u"The log " + event.path + u" cannot be written: " + notWrittenReason(event),
                       PromptIcon::None);
    case Kind::RecordLost:
        return message(u"The record could not be written to the log " + event.path + u": " +
                           notWrittenReason(event),
                       PromptIcon::None);
    case Kind::LogMissing:
        return message(u"Log file " + event.path + u" not found.", PromptIcon::Information);
    case Kind::ViewerMissing:
        // The carriage returns break the text so that the path and the viewer each start a line of
        // their own.
        return message(u"Unable to open \r" + event.path + u" with \r" + event.viewer + u'.',
                       PromptIcon::Information);
    case Kind::ViewerFailed:
        return message(systemReason(event.errorNumber) + u" in OpenLogFile", PromptIcon::None);
    case Kind::PurgeQuestion:
        // The one kind that asks: Yes/No under the title File Purge, with Yes as the default
        // answer, e.g. "Purge x.log from 40000 to 15000 bytes?".
        return Prompt{u"Purge " + event.path + u" from " + QString::number(event.size) + u" to " +
                          QString::number(event.target) + u" bytes?",
                      QStringLiteral("File Purge"), PromptIcon::Question, PromptButtons::YesNo,
                      PromptAnswer::Yes};
    case Kind::PurgeFailed:
        return message(u"Error in Purge Text File.\r\r" + purgeFailedReason(event),
                       PromptIcon::None);
    }
    // Reached only for a kind value outside the enumerators, and it gives an empty message.
    return message(QString(), PromptIcon::None);
}

} // namespace orv
