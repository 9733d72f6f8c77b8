/*
 * Maps each SetFileEvent kind to the text and icon the user sees, built from the event's path,
 * st_mode and errno. Helpers name what a path that is not a regular file is, and give the C
 * library's text for an errno. tooManyItemsMessage serves both the TooManyItems case and callers
 * that check the limit before adding.
 */
#include "setfileprompts.h"

#include "reportset.h"
#include "setfilehandle.h"

#include <cstring>
#include <sys/stat.h>

namespace orv {

namespace {

// What a path that is not a regular file names, from its st_mode.
QString fileKindText(unsigned mode)
{
    // The tests run in order and the first match wins. A mode matching none, such as a symbolic
    // link's, reads "not a regular file".
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("not a regular file");
}

QString notASetFile(const SetFileEvent &event)
{
    // For example, a folder /tmp/x gives "/tmp/x is a folder, not a report set file.".
    return event.path + u" is " + fileKindText(event.fileMode) + u", not a report set file.";
}

QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

QString tooManyItemsMessage()
{
    // The number comes from ReportSet::kMaxItems, so the text follows any change to the limit.
    return QStringLiteral("A report set can hold at most %1 items.").arg(ReportSet::kMaxItems);
}

Prompt setFilePrompt(const SetFileEvent &event)
{
    using Kind = SetFileEvent::Kind;
    const auto message = [](const QString &text, PromptIcon icon) {
        Prompt prompt;
        prompt.text = text;
        prompt.icon = icon;
        return prompt;
    };
    switch (event.kind) {
    case Kind::NotFound:
        return message(event.path + u"\r\n" + u"File not found.", PromptIcon::Information);
    case Kind::NotAFile:
        return message(notASetFile(event), PromptIcon::Information);
    case Kind::TooLarge:
        // Shifting right by 20 gives whole mebibytes, rounded down. For example, a limit of 3 *
        // 2^20 + 1 bytes reads "3 MB".
        return message(event.path + u" is larger than " +
                           QString::number(SetFileHandle::kMaxFileSize >> 20) +
                           u" MB, not a report set file.",
                       PromptIcon::Information);
    case Kind::HeldReadOnly:
        return message(QStringLiteral("This file is locked or currently open by another user.\r"
                                      "Opening read-only."),
                       PromptIcon::Information);
    case Kind::OldFormat:
        return message(event.path + u"  is in Orvanta 1.0 format." + u"\r\r" +
                           u"Changes will be saved in the current version's format.",
                       PromptIcon::Information);
    case Kind::Unrecognized:
        return message(QStringLiteral("Unrecognized file format."), PromptIcon::Information);
    case Kind::ReadFailed:
        return message(QStringLiteral("Error opening file."), PromptIcon::Exclamation);
    case Kind::TooManyItems:
        return message(tooManyItemsMessage(), PromptIcon::Exclamation);
    case Kind::NotHeld:
        // NotHeld carries either an errno, shown as its system text, or 0, in which case the
        // path's file kind is named instead.
        return message(event.errorNumber != 0 ? systemReason(event.errorNumber)
                                              : notASetFile(event),
                       PromptIcon::None);
    case Kind::FolderMissing:
        return message(u"The folder " + event.path + u" does not exist.", PromptIcon::Information);
    case Kind::NotReplaced:
        return message(
            QStringLiteral("Unable to open file. It may be read-only or in use by someone else."),
            PromptIcon::Information);
    case Kind::SystemError:
        return message(systemReason(event.errorNumber), PromptIcon::None);
    case Kind::FileLost:
        return message(QStringLiteral("File lost. Please inform program author."),
                       PromptIcon::Exclamation);
    }
    // Reached only for a kind value outside the enumerators, and it gives an empty message.
    return message(QString(), PromptIcon::None);
}

} // namespace orv
