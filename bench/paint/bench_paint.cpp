// Rows to PDF through the engine's Paginator and the print-to-file target: rows per second,
// pages per second, file size and peak memory (VmHWM); and the same rows recorded for the
// preview (the window itself is not opened). Each run is a process of its own so that its
// peak is its own. Prints figures; never fails.
//   bench_paint                    10k and 100k rows, PDF and preview
//   bench_paint ROWS [PDF]         one PDF run (the file kept when named)
//   bench_paint --preview ROWS     one preview recording
#include "painttarget.h"
#include "textlayout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace orv;

namespace {

qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int runOnce(qint64 rows, QString file, bool preview)
{
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("bench.pdf"));
    const QList<engine::LayoutColumn> columns = {
        {QStringLiteral("Order"), 8, engine::Total::None},
        {QStringLiteral("Customer"), 24, engine::Total::None},
        {QStringLiteral("Region"), 12, engine::Total::None},
        {QStringLiteral("Date"), 10, engine::Total::None},
        {QStringLiteral("Amount"), 12, engine::Total::Sum}};
    paint::PaintRequest req;
    req.destination = preview ? 'D' : ' ';
    req.outputFile = file;
    req.columns = columns;
    req.documentName = QStringLiteral("Benchmark");
    paint::PaintStatus status;
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuStart = std::clock();
    auto target = paint::makePaintTarget(req, &status);
    if (!target) {
        std::printf("paint: %s\n", qPrintable(status.message));
        return 0;
    }
    engine::Paginator pages(columns, QStringLiteral("Benchmark report"),
                            {QStringLiteral("Run on 2026-12-13")}, 60, 0, 0, *target);
    const QStringList regions = {QStringLiteral("North"), QStringLiteral("South"),
                                 QStringLiteral("East"), QStringLiteral("West")};
    double sum = 0;
    for (qint64 i = 0; i < rows; ++i) {
        const double amount = double(i % 9973) * 1.25;
        sum += amount;
        pages.addRow(
            {{QString::number(100000 + i), engine::Align::Left, false},
             {QStringLiteral("Customer number %1").arg(i % 5000), engine::Align::Left, false},
             {regions.at(int(i % 4)), engine::Align::Left, false},
             {QStringLiteral("2026-%1-15").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
              engine::Align::Left, false},
             {QString::number(amount, 'f', 2), engine::Align::Right, true}});
    }
    pages.finish({{}, {}, {}, {}, {QString::number(sum, 'f', 2), engine::Align::Right, true}});
    if (preview)
        target->abort(); // the pages are recorded; the window would wait for a user
    else
        status = target->finish();
    const double secs = clock.nsecsElapsed() / 1e9;
    // CPU seconds too: on a shared machine the wall clock also counts the others' work.
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (!status.ok) {
        std::printf("paint: %s\n", qPrintable(status.message));
        return 0;
    }
    const int n = pages.pagesEmitted();
    std::printf("%-7s %7lld rows: %6.2f s (cpu %6.2f s)  %9.0f rows/s  %7.1f pages/s  %5d pages  "
                "%7.1f MB file  peak %6.1f MB\n",
                preview ? "preview" : "PDF", static_cast<long long>(rows), secs, cpu, rows / secs,
                n / secs, n, preview ? 0.0 : QFileInfo(file).size() / 1e6, peakKiB() / 1024.0);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == u"--preview")
        return runOnce(args.at(2).toLongLong(), {}, true);
    if (args.size() > 1)
        return runOnce(args.at(1).toLongLong(), args.value(2), false);
    for (const bool preview : {false, true}) {
        for (const char *rows : {"10000", "100000"}) {
            QStringList childArgs{QString::fromLatin1(rows)};
            if (preview)
                childArgs.prepend(QStringLiteral("--preview"));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(), childArgs);
            child.waitForFinished(-1);
        }
    }
    return 0;
}
