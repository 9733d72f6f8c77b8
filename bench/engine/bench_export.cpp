// Export rate of the runtime library: "C" (CSV) and "T" (text pages) at 10k, 100k and 1M
// rows, beside `sqlite3 -csv` exporting the same query in the same run; then the other
// destinations that write files ("X" DBF, "M" merge document, "R" RTF report, " " PDF) at
// 10k and 100k rows, and "W" (a worksheet holds at most 8,191 rows) at 8,191. Each run is a
// child process of its own, so the peak memory (VmHWM) is that run's. Prints figures,
// never fails. Usage: bench_engine_export [max rows] (default 1000000).
#include "../timedrun.h"
#include "ttrpt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// Finds the line "VmHWM:   12345 kB" and returns its first number, the peak resident set in kB.
// Returns -1 when the file cannot be read or has no such line.
long vmHwmKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Adds to the eventgaps generator ORDDATE, a date 0 to 699 days after 2024-01-01, an ", Inc."
// suffix on every 50th name, and a NULL NOTE on every third row. The export thus meets commas,
// nulls and dates. SQLite's error text goes to stderr on failure.
bool buildDatabase(const QString &path, long rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const QByteArray sql =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, CUSTNO INTEGER, ORDDATE TEXT, NAME TEXT,"
        " AMT REAL, NOTE TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        QByteArray::number(qlonglong(rows)) +
        ") INSERT INTO BIG SELECT i, 1000 + i % 997, date('2024-01-01', '+' || (i % 700) || ' "
        "days'),"
        " 'Customer ' || (i % 997) || CASE WHEN i % 50 = 0 THEN ', Inc.' ELSE '' END,"
        " round((i % 100000) / 7.0, 2), CASE WHEN i % 3 = 0 THEN NULL ELSE 'note ' || i END FROM "
        "n;";
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", error);
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// Chooses the Export report from the library and times one run of it. Returns -1 when chooseReport
// gives no handle. pagesOut, when given, is handed to timedRun.
double runOurs(const QString &library, long rows, char destination, const QString &out,
               int32_t *pagesOut = nullptr)
{
    QByteArray lib = library.toUtf8();
    lib.resize(255, '\0');
    QByteArray report("Export");
    report.resize(255, '\0');
    char dataSource[50] = {};
    const int32_t h =
        chooseReport("bench", lib.data(), 255, report.data(), 255, "", "", dataSource, 50);
    if (!h)
        return -1;
    return orv::bench::timedRun(h, rows, destination, out, pagesOut);
}

double runSqlite3(const QString &program, const QString &db, long rows, const QString &out)
{
    // sqlite3's stdout goes straight into `out`, so the timed span covers the process start, the
    // query and the file writing.
    QProcess p;
    p.setStandardOutputFile(out);
    QElapsedTimer timer;
    timer.start();
    p.start(program,
            {QStringLiteral("-csv"), QStringLiteral("-header"), db,
             QStringLiteral("SELECT ID, CUSTNO, ORDDATE, NAME, AMT, NOTE FROM BIG WHERE ID <= %1")
                 .arg(rows)});
    // Waits without a timeout. A process that does not finish or exits nonzero counts as failed,
    // and gives -1.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

// One run in a child process: prints "seconds pages VmHWM-kB".
int runOne(char **argv)
{
    // argv holds --one, destination, library, rows and out. '_' carries the blank (PDF)
    // destination across the command line.
    const char destination = argv[2][0] == '_' ? ' ' : argv[2][0];
    initRuntimeInstance();
    int32_t pages = 0;
    const double seconds = runOurs(QString::fromLocal8Bit(argv[3]), std::atol(argv[4]), destination,
                                   QString::fromLocal8Bit(argv[5]), &pages);
    endRuntimeInstance();
    // The parent parses this single line. VmHWM is read after the run, so it is the child's peak
    // over the whole run.
    std::printf("%f %d %ld\n", seconds, pages, vmHwmKb());
    return 0;
}

struct ChildRun
{
    double seconds = -1;
    int pages = 0;
    long hwmKb = -1;
};

ChildRun runChild(const QString &library, long rows, char destination, const QString &out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable with --one and five arguments in all, which main hands to
    // runOne.
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--one"), QString(QLatin1Char(destination == ' ' ? '_' : destination)),
             library, QString::number(rows), out});
    ChildRun r;
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return r;
    // Without exactly three fields the result stays at its defaults. A failed child keeps seconds
    // at -1, which the caller prints as failed.
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() == 3) {
        r.seconds = f.at(0).toDouble();
        r.pages = f.at(1).toInt();
        r.hwmKb = f.at(2).toLong();
    }
    return r;
}

// The other destinations, each run in a child process of its own: time, pages and memory.
static void printOtherDestinations(const QTemporaryDir &dir, const QString &library, long maxRows)
{
    std::printf("\n%9s %5s %10s %12s %10s %10s %10s\n", "rows", "dest", "s", "rows/s", "pages/s",
                "out MB", "VmHWM kB");
    const struct
    {
        char destination;
        const char *file;
    } others[] = {{'X', "out.dbf"},
                  {'M', "merge.rtf"},
                  {'R', "report.rtf"},
                  {' ', "out.pdf"},
                  {'W', "out.wks"}};
    for (const auto &other : others) {
        QList<long> counts;
        // W gets a single count, 8191 or maxRows when that is smaller. The others get 10000 and
        // 100000, or fewer when maxRows is smaller: a maxRows of 50000 gives only 10000.
        if (other.destination == 'W')
            counts << std::min(maxRows, 8191L);
        else
            for (long rows = 10000; rows <= std::min(maxRows, 100000L); rows *= 10)
                counts << rows;
        for (const long rows : counts) {
            const QString out = dir.filePath(QString::fromLatin1(other.file));
            const ChildRun r = runChild(library, rows, other.destination, out);
            if (r.seconds < 0) {
                std::printf("%9ld %5c   failed\n", rows, other.destination);
                continue;
            }
            // pages/s is 0 when the run reports no pages.
            std::printf("%9ld %5c %10.3f %12.0f %10.1f %10.1f %10ld\n", rows, other.destination,
                        r.seconds, double(rows) / r.seconds,
                        r.pages ? double(r.pages) / r.seconds : 0.0,
                        double(QFileInfo(out).size()) / 1e6, r.hwmKb);
            std::fflush(stdout);
        }
    }
}

int main(int argc, char **argv)
{
    // A QGuiApplication, as orvanta-run has: the PDF needs one. The event loop turns during
    // runs, as in the program.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Only a call with exactly six arguments whose first is --one is a child run. Anything else is
    // the parent.
    if (argc == 6 && std::strcmp(argv[1], "--one") == 0)
        return runOne(argv);
    const long maxRows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.sqlite"));
    const QString library = dir.filePath(QStringLiteral("bench.toml"));
    std::printf("building %ld rows...\n", maxRows);
    std::fflush(stdout);
    if (!buildDatabase(db, maxRows))
        return 0;
    QFile lib(library);
    lib.open(QIODevice::WriteOnly);
    lib.write("[[report]]\nname = \"Export\"\ntitle = \"Export of @Rows rows\"\n"
              "datasource = \"bench.sqlite\"\nmaster = \"BIG\"\nfilter = \"ID <= @Rows\"\n"
              "parameters = { Rows = 0 }\n");
    lib.close();
    // When sqlite3 is not on the PATH, the reference time prints as -1 and the ratio as 0.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    initRuntimeInstance();

    std::printf("%9s %5s %10s %12s %10s %12s %7s %10s %10s\n", "rows", "dest", "ours s",
                "ours rows/s", "sqlite3 s", "sqlite3 r/s", "ratio", "out MB", "VmHWM kB");
    // The row counts go 10000, 100000, 1000000 and so on up to maxRows. A maxRows below 10000
    // prints no rows.
    for (long rows = 10000; rows <= maxRows; rows *= 10) {
        const QString reference = dir.filePath(QStringLiteral("ref.csv"));
        // The reference export runs once per row count, before both of ours.
        const double ref = sqlite3.isEmpty() ? -1 : runSqlite3(sqlite3, db, rows, reference);
        for (const char destination : {'C', 'T'}) {
            const QString out = dir.filePath(destination == 'C' ? QStringLiteral("out.csv")
                                                                : QStringLiteral("out.txt"));
            // This run happens in this process, unlike the destinations below, so the VmHWM in
            // this table is the peak over all runs so far.
            const double ours = runOurs(library, rows, destination, out);
            std::printf("%9ld %5c %10.3f %12.0f %10.3f %12.0f %7.2f %10.1f %10ld\n", rows,
                        destination, ours, ours > 0 ? double(rows) / ours : 0.0, ref,
                        ref > 0 ? double(rows) / ref : 0.0, ref > 0 ? ours / ref : 0.0,
                        double(QFileInfo(out).size()) / 1e6, vmHwmKb());
            std::fflush(stdout);
            // Sizes may differ for the reasons the printed text gives, and only a mismatch is
            // printed.
            if (destination == 'C' && ref > 0 &&
                QFileInfo(out).size() != QFileInfo(reference).size())
                std::printf("          CSV bytes: ours %lld, sqlite3 %lld (it quotes texts with "
                            "blanks, ends lines in LF)\n",
                            QFileInfo(out).size(), QFileInfo(reference).size());
        }
    }
    // This process's runtime instance ends before the child processes start theirs.
    endRuntimeInstance();

    printOtherDestinations(dir, library, maxRows);
    return 0;
}
