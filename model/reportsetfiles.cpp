// The file operations of ReportSet: opening any set file, saving, holding the file.
#include "appsettings.h"
#include "legacyset.h"
#include "pathhelpers.h"
#include "prompter.h"
#include "recentfiles.h"
#include "reportset.h"
#include "setfileevent.h"
#include "setformat.h"
#include "setview.h"
#include "tempfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace orv {

namespace {

constexpr qint64 kMaxSetFileSize = SetFileHandle::kMaxFileSize;

// The first line of `content` (from 1) that is longer than a set file's line may be, or 0.
int overlongLine(QByteArrayView content)
{
    qsizetype start = 0;
    int line = 1;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        if (end - start > SetFileHandle::kMaxLineSize)
            return line;
        start = end + 1;
        ++line;
    }
    return 0;
}

// What the saved set file gets once it is in place: the mode (and owner) of the file it
// replaces, or the mode that a new file gets under the umask.
struct TargetAttributes
{
    mode_t mode = 0;
    bool existed = false;
    uid_t owner = 0;
    gid_t group = 0;
};

TargetAttributes targetAttributes(const QByteArray &target)
{
    TargetAttributes a;
    struct stat st
    {
    };
    if (::stat(target.constData(), &st) == 0) {
        a = {mode_t(st.st_mode & 07777), true, st.st_uid, st.st_gid};
        return a;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    a.mode = 0666 & ~mask;
    return a;
}

void applyAttributes(int fd, const TargetAttributes &a)
{
    // When root saves a user's set, it stays the user's; anyone else cannot give a file
    // away, and the set becomes theirs, as any file they write.
    if (a.existed) {
        [[maybe_unused]] const int owned = ::fchown(fd, a.owner, a.group);
    }
    ::fchmod(fd, a.mode);
}

using Kind = SetFileEvent::Kind;

void tell(Prompter &prompter, const SetFileEvent &event)
{
    prompter.tell(event);
}

SetFileEvent readFailed(int line = 0)
{
    return SetFileEvent{Kind::ReadFailed, {}, line};
}

// Tells the user why a set file's items could not be read: how the reading ended.
ReportSet::OpenResult readResult(const SetText &read, Prompter &prompter)
{
    using Outcome = ReportSet::OpenOutcome;
    if (read.failure == ReadFailure::TooManyItems) {
        tell(prompter, SetFileEvent{Kind::TooManyItems, {}, read.failedLine});
        return {Outcome::TooManyItems, read.failedLine};
    }
    if (read.failure != ReadFailure::None) {
        tell(prompter, readFailed(read.failedLine));
        return {Outcome::ReadFailed, read.failedLine};
    }
    return {Outcome::Opened};
}

} // namespace

bool ReportSet::OpenAndLockFile(const QString &sFilePath)
{
    SetFile.close();
    bool writable = false;
    const QByteArray native = QFile::encodeName(sFilePath);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        writable = !isLockedByOther(sFilePath);
    }
    if (!SetFile.open(sFilePath, writable))
        tell(m_prompter,
             SetFileEvent{Kind::NotHeld, sFilePath, 0, SetFile.errorNumber(), SetFile.fileMode()});
    return writable;
}

ReportSet::OpenResult ReportSet::OpenReportSet(const QString &path, const QString &title)
{
    // Refused before anything changes, or failed while opening: the answer is no.
    const auto refused = [] { return OpenResult{OpenOutcome::OpenFailed, 0, false}; };
    if (!FileExists(path)) {
        tell(m_prompter, SetFileEvent{Kind::NotFound, path});
        return {OpenOutcome::NotFound, 0, true};
    }
    // A pipe or a device would answer the write test as a lock would and then give no
    // content: say what it is, and leave the current set alone as for a missing file.
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        tell(m_prompter, SetFileEvent{Kind::NotAFile, path, 0, 0, unsigned(st.st_mode)});
        return refused();
    }
    // Refused before a byte is read: reading it through would cost far more than the limit.
    if (st.st_size > kMaxSetFileSize) {
        tell(m_prompter, SetFileEvent{Kind::TooLarge, path});
        return refused();
    }
    // Saves write beside the file that a link names.
    removeStaleTempFiles(QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());

    NewSet();
    if (beforeOpen)
        beforeOpen(path);

    if (OpenAndLockFile(path)) {
        ReadOnly = OpenReadOnly;
    } else {
        tell(m_prompter, SetFileEvent{Kind::HeldReadOnly, path});
        ReadOnly = true;
    }

    // The file may have grown since it was looked at.
    if (SetFile.isOpen() && SetFile.size() > kMaxSetFileSize) {
        tell(m_prompter, SetFileEvent{Kind::TooLarge, path});
        SetFile.close();
        return refused();
    }
    QByteArray head;
    if (!SetFile.isOpen() || !SetFile.readAt(0, 4096, head) || head.isEmpty()) {
        tell(m_prompter, readFailed());
        SetFile.close();
        return refused();
    }
    const qsizetype lineEnd = head.indexOf('\n');
    QByteArrayView firstLine(head.constData(), lineEnd < 0 ? head.size() : lineEnd);
    if (firstLine.endsWith('\r'))
        firstLine.chop(1);
    const QString line = decodeFileText(firstLine);
    const QStringView version = trimBlanks(QStringView(line).left(15));

    OpenResult result{OpenOutcome::Unrecognized};
    if (version == u"Version 1.0" || version == u"Version 0.5") {
        result = OpenReportSet10(path);
        tell(m_prompter, SetFileEvent{Kind::OldFormat, title});
    } else if (trimBlanks(QStringView(line).left(30)) == QLatin1StringView(kVersion11Line)) {
        result = OpenReportSet1_1(path);
    } else {
        tell(m_prompter, SetFileEvent{Kind::Unrecognized, path});
    }
    result.answer = true;
    return result;
}

ReportSet::OpenResult ReportSet::OpenReportSet1_1(const QString &path)
{
    if (!keepItems)
        return openReportSet1_1Unkept(path);
    QByteArray content;
    if (!SetFile.readAll(content, kMaxSetFileSize)) {
        tell(m_prompter, readFailed());
        return {OpenOutcome::ReadFailed};
    }
    if (const int line = overlongLine(content)) {
        tell(m_prompter, readFailed(line));
        return {OpenOutcome::ReadFailed, line};
    }
    const QString text = decodeFileText(content);
    const qsizetype firstEnd = text.indexOf(u'\n');
    const QStringView body = firstEnd < 0 ? QStringView() : QStringView(text).mid(firstEnd + 1);

    SetText read = readSetText(body, kMaxItems);
    const OpenResult result = readResult(read, m_prompter);
    if (result.outcome != OpenOutcome::Opened)
        return result;
    takeSetFields(read);
    replaceItems(std::move(read.items));
    afterRead(path, DisplayInstructions == u'Y');
    return result;
}

void ReportSet::takeSetFields(const SetText &read)
{
    if (read.TimerDate)
        TimerDate = *read.TimerDate;
    if (read.TimerTime)
        TimerTime = *read.TimerTime;
    if (read.Instructions)
        Instructions = *read.Instructions;
    if (read.DisplayInstructions)
        DisplayInstructions = *read.DisplayInstructions;
}

namespace {

// The lines after the first one into `reader`, decoded as UTF-8 or code page 1252. With
// `utf8` the whole file is read (up to kMaxSetFileSize), also past "SetEnd": *utf8 is
// cleared when any line is not valid UTF-8, and *size receives the bytes read. False when
// the file cannot be read.
bool readSetLines(SetFileHandle &file, SetTextReader &reader, bool asUtf8, bool *utf8, qint64 *size)
{
    bool first = true;
    bool reading = true;
    qint64 bytes = 0;
    const bool read = file.forEachLine([&](QByteArrayView line) {
        bytes += line.size() + 1;
        // Each line is decoded once: the UTF-8 check's text is the one read.
        QString decoded;
        if (utf8 && *utf8) {
            QStringDecoder check(QStringConverter::Utf8);
            // decode() is lazy: only the conversion to a text runs it.
            decoded = check.decode(line);
            *utf8 = !check.hasError();
        }
        if (first) {
            first = false;
        } else if (reading) {
            if (!asUtf8)
                decoded = decodeCp1252(line);
            else if (decoded.isNull())
                decoded = QString::fromUtf8(line);
            reading = reader.readLine(decoded);
        }
        // Past "SetEnd" only the encoding and the size are still in question.
        return reading || (utf8 && bytes <= kMaxSetFileSize);
    });
    if (size)
        *size = bytes;
    return read || !reading;
}

} // namespace

ReportSet::OpenResult ReportSet::openReportSet1_1Unkept(const QString &path)
{
    // Read through once to check the file and count its items, keeping none. A file that
    // turns out not to be UTF-8 is read again as code page 1252, as decodeFileText would.
    bool utf8 = true;
    qint64 size = 0;
    auto readOnce = [&](bool asUtf8, bool *checkUtf8) {
        SetTextReader reader(kMaxItems, [](ReportItem &&) {});
        const bool read =
            readSetLines(SetFile, reader, asUtf8, checkUtf8, checkUtf8 ? &size : nullptr);
        const int count = reader.itemCount();
        SetText fields = reader.finish();
        if (!read)
            fields.failure = ReadFailure::Error;
        return std::make_pair(std::move(fields), count);
    };
    auto [read, count] = readOnce(true, &utf8);
    if (!utf8)
        std::tie(read, count) = readOnce(false, nullptr);
    if (size > kMaxSetFileSize)
        read.failure = ReadFailure::Error;
    const OpenResult result = readResult(read, m_prompter);
    if (result.outcome != OpenOutcome::Opened)
        return result;
    takeSetFields(read);
    QList<ReportItem> none;
    replaceItems(std::move(none));
    ItemCount = std::int16_t(count);
    m_itemsInFile = true;
    m_fileIsUtf8 = utf8;
    afterRead(path, DisplayInstructions == u'Y');
    return result;
}

bool ReportSet::forEachItem(const std::function<void(const ReportItem &)> &each)
{
    if (!m_itemsInFile) {
        for (int i = 0; i < ItemCount; ++i)
            each(item(i));
        return true;
    }
    if (!SetFile.isOpen())
        return false;
    SetTextReader reader(kMaxItems, [&each](ReportItem &&item) { each(item); });
    const bool read = readSetLines(SetFile, reader, m_fileIsUtf8, nullptr, nullptr);
    return reader.finish().failure == ReadFailure::None && read;
}

ReportSet::OpenResult ReportSet::OpenReportSet10(const QString &sFileWithPath)
{
    SetFile.close();
    auto failed = [this] {
        tell(m_prompter, readFailed());
        return OpenResult{OpenOutcome::ReadFailed};
    };

    QByteArray bytes;
    {
        SetFileHandle header;
        if (!header.open(sFileWithPath, false) || !header.readAt(0, kLegacyHeader, bytes))
            return failed();
    }
    const LegacyHeader header = readLegacyHeader(bytes);
    if (legacyTimerValid(header.timerDate, header.timerTime)) {
        TimerDate = header.timerDate;
        TimerTime = header.timerTime;
    }

    // Older files are held without a lock.
    if (!SetFile.open(sFileWithPath, false))
        return failed();
    QList<ReportItem> items;
    for (qint64 slot = 1;; ++slot) {
        if (!SetFile.readAt(slot * kLegacySlot, kLegacySlot, bytes))
            return failed();
        if (bytes.size() < kLegacySlot)
            break; // the end of the file, or a record cut short there
        if (!legacyRecordInUse(bytes))
            continue;
        if (items.size() >= kMaxItems) {
            tell(m_prompter, SetFileEvent{Kind::TooManyItems, sFileWithPath});
            return {OpenOutcome::TooManyItems};
        }
        items.append(ConvertLegacyItem(bytes));
    }
    replaceItems(std::move(items));
    afterRead(sFileWithPath, header.displayFlag == 'Y');
    return {OpenOutcome::Opened};
}

void ReportSet::replaceItems(QList<ReportItem> &&items)
{
    ItemCount = std::int16_t(items.size());
    m_items = std::move(items);
    if (m_items.size() < kInitialCapacity)
        m_items.resize(kInitialCapacity);
    m_serials.clear();
    renumber(0);
}

void ReportSet::afterRead(const QString &path, bool showInstructions)
{
    m_view->fillReportList();
    if (ItemCount > 0) {
        m_view->selectReportRow(0);
        CurrentItem = 0;
        m_view->fillBoxes(0);
    }
    FilePath = path;
    m_view->setFormCaption();
    UpdateFileListArray(m_settings.RecentFiles, path);
    m_view->updateFileListMenu();
    Changed = false;
    if (showInstructions)
        m_view->showInstructions();
}

bool ReportSet::SaveSet(const QString &sFileName)
{
    // Items that were not kept cannot be written (keepItems).
    if (m_itemsInFile)
        return false;
    SetFile.close();

    // Write through a symbolic link to the file it names, not over the link.
    const QFileInfo info(sFileName);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : sFileName;
    const QByteArray nativeTarget = QFile::encodeName(target);

    // The new content goes to a temporary file beside the target so that the rename that
    // puts it in place stays on one file system and is atomic.
    // It stays 0600 until it is in place: a save killed at any moment leaves nothing
    // readable to others (removeStaleTempFiles clears such leftovers on a later open).
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temp;
    const int fd = createTempFile(QFile::encodeName(folder), temp);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            tell(m_prompter, SetFileEvent{Kind::FolderMissing, folder});
        else if (code == EACCES || code == EPERM || code == EROFS)
            tell(m_prompter, SetFileEvent{Kind::NotReplaced, sFileName});
        else
            tell(m_prompter, SetFileEvent{Kind::SystemError, sFileName, 0, code});
        return false;
    }
    const TargetAttributes attributes = targetAttributes(nativeTarget);
    const bool written =
        writeSetText(*this, [fd](QByteArrayView chunk) { return writeAllBytes(fd, chunk); });
    if (!written || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.constData());
        tell(m_prompter, SetFileEvent{Kind::SystemError, sFileName, 0, code});
        return false;
    }

    const int replaced = ReplaceFile(QFile::decodeName(temp), target);
    // The mode only now, under the set's own name: until then the file stays 0600, so a
    // save killed at any moment leaves no temporary file that others can read.
    if (replaced == 0)
        applyAttributes(fd, attributes);
    ::close(fd); // fsync has put the content on disk: a late close error changes nothing
    switch (replaced) {
    case 0:
        break;
    case 1:
        // Nothing changed and the set is still in memory: the copy would only be litter.
        ::unlink(temp.constData());
        tell(m_prompter, SetFileEvent{Kind::NotReplaced, sFileName});
        return false;
    default:
        tell(m_prompter, SetFileEvent{Kind::FileLost, sFileName});
        return false;
    }

    FilePath = sFileName;
    UpdateFileListArray(m_settings.RecentFiles, sFileName);
    m_view->updateFileListMenu();
    Changed = false;
    ReadOnly = false;
    m_view->setFormCaption();
    OpenAndLockFile(sFileName);
    return true;
}

} // namespace orv
