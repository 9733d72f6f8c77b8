// Purge of a 100 MB log: time and peak memory. The purge streams the file, so the peak
// resident set (VmHWM) must stay flat whatever the log's size. Prints figures; never fails.
#include "runlog.h"
#include "setfileprompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Prints what a purge says (a failure) in the program's words.
class SilentPrompter final : public orv::SetFilePrompter
{
public:
    orv::PromptAnswer ask(const orv::Prompt &prompt) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(prompt.text));
        return prompt.defaultAnswer;
    }
};

// Peak resident set size of this process in kB (VmHWM of /proc/self/status).
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// About `bytes` of log lines, written in 1 MB blocks so that making it costs no memory.
bool makeLog(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    for (int i = 0; block.size() < 1024 * 1024; ++i)
        block += "12/13/26 01:20 pm-01:21 pm (0:00:" + QByteArray::number(10 + i % 50) +
                 ") Monthly Sales // SalesDB // Q=Region = 'East' // Parameters: Year=2026\r\n";
    for (qint64 written = 0; written < bytes; written += block.size()) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Big.log"));
    SilentPrompter prompter;
    constexpr qint64 kSize = 100LL * 1024 * 1024;
    const struct
    {
        const char *name;
        qint64 target;
    } cases[] = {{"keep 15000 bytes (the default)", 15000}, {"keep 50 MB", kSize / 2}};

    std::printf("purge of a %lld MB log\n", kSize / (1024 * 1024));
    for (const auto &c : cases) {
        if (!makeLog(path, kSize)) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 0;
        }
        const qint64 before = QFile(path).size();
        const long rssBefore = peakRssKb();
        QElapsedTimer timer;
        timer.start();
        const orv::PurgeOutcome outcome =
            orv::PurgeTextFile(path, 30000, c.target, prompter, false);
        const qint64 ms = timer.elapsed();
        std::printf(
            "  %-32s %s: %lld -> %lld bytes in %lld ms; peak RSS %ld kB before, %ld kB after\n",
            c.name, outcome == orv::PurgeOutcome::Purged ? "purged" : "NOT purged", before,
            QFile(path).size(), ms, rssBefore, peakRssKb());
    }
    return 0;
}
