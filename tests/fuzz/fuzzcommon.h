#pragma once

#include "appsettings.h"
#include "prompter.h"
#include "reportset.h"
#include "setformat.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace orv::fuzz {

class SilentPrompter final : public Prompter
{
public:
    PromptAnswer ask(const Prompt &prompt) override { return prompt.defaultAnswer; }
    // Every set file event is a message with only an OK button.
    PromptAnswer tell(const SetFileEvent &) override { return PromptAnswer::Ok; }
    // So is every log event: the purge question is never asked here.
    PromptAnswer tell(const LogEvent &) override { return PromptAnswer::Ok; }
};

// One file per fuzzing process, since the readers only take paths, in a folder of its own
// (opening a set looks through its folder for stale temporary files) that goes when the
// process ends.
inline QString scratchPath()
{
    static const QTemporaryDir folder(QDir::tempPath() + u"/orv-fuzz-XXXXXX");
    if (!folder.isValid())
        std::abort();
    static const QString path = folder.filePath(QStringLiteral("fuzz.ovs"));
    return path;
}

inline void writeScratch(const QByteArray &bytes)
{
    QFile f(scratchPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// Reads `bytes` as a set file into `set`; true when they became the set. The scratch file
// goes again at once: a fuzzing run leaves nothing behind.
inline bool readBack(ReportSet &set, const QByteArray &bytes)
{
    writeScratch(bytes);
    const ReportSet::OpenResult opened =
        set.OpenReportSet(scratchPath(), QStringLiteral("fuzz.ovs"));
    set.SetFile.close();
    QFile::remove(scratchPath());
    return opened.outcome == ReportSet::OpenOutcome::Opened;
}

// Opens the bytes as a set file. When they became a set, what the writer makes of it must
// read back as a set of as many items, round after round. (The rounds need not settle at
// once: a text ending in ":" before the "::" of a Join line moves over, as the format has it.)
inline void openAndCheck(const QByteArray &bytes)
{
    AppSettings settings;
    SilentPrompter prompter;
    ReportSet set(settings, prompter);
    if (!readBack(set, bytes))
        return;
    if (set.ItemCount < 0 || set.ItemCount > ReportSet::kMaxItems)
        std::abort();
    QByteArray written = writeSetText(set);
    for (int round = 0; round < 3; ++round) {
        ReportSet again(settings, prompter);
        if (!readBack(again, written) || again.ItemCount != set.ItemCount)
            std::abort();
        written = writeSetText(again);
    }
}

} // namespace orv::fuzz
