// How steadily the event loop turns while the runtime runs a report in a widget program:
// the longest and the mean gap between two turns, per destination, with the progress
// window shown (setDisplayStatus). The program's menus, shortcuts and windows answer only
// when the loop turns. Prints figures, never fails. Usage: bench_engine_eventgaps [rows]
// (default 200000).
#include "../timedrun.h"
#include "ttrpt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// Creates table BIG with `rows` rows from a recursive CTE in one exec, with journaling and syncing
// off. CUSTNO cycles through 1000..1996 and NAME through 997 texts, so sorting by NAME groups
// rows. Returns false when the open or any statement fails.
bool buildDatabase(const QString &path, long rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const QByteArray sql =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, CUSTNO INTEGER, NAME TEXT, AMT REAL);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        QByteArray::number(qlonglong(rows)) +
        ") INSERT INTO BIG SELECT i, 1000 + i % 997, 'Customer ' || (i % 997),"
        " round((i % 100000) / 7.0, 2) FROM n;";
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    // error stays null on success, and sqlite3_free of null does nothing.
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// Every turn of the event loop fires the zero-time timer once.
struct Turns
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 count = 0;

    // Resets the counters and restarts the clock. last = 0 makes the first gap count from this
    // moment.
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        count = 0;
    }
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        // The gap since the previous turn. The longest one seen so far is kept.
        longest = std::max(longest, now - last);
        last = now;
        ++count;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Without a display, the offscreen platform still lets QApplication start. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 200000;
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("bench.toml"));
    // A failed build or library write ends quietly with 0, as the bench never fails.
    if (!buildDatabase(dir.filePath(QStringLiteral("bench.sqlite")), rows))
        return 0;
    QFile lib(library);
    if (!lib.open(QIODevice::WriteOnly))
        return 0;
    // The library the runtime reads: one report, Export, over BIG, filtered by the parameter Rows
    // and sorted by NAME.
    lib.write("[[report]]\nname = \"Export\"\ntitle = \"Export of @Rows rows\"\n"
              "datasource = \"bench.sqlite\"\nmaster = \"BIG\"\nfilter = \"ID <= @Rows\"\n"
              "sort = [\"NAME\"]\nparameters = { Rows = 0 }\n");
    lib.close();

    Turns turns;
    QTimer ticker;
    // A zero-interval timer fires each time the event loop turns, so the count of timeouts is the
    // count of turns while the run keeps the loop going.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { turns.turn(); });
    ticker.start();

    initRuntimeInstance();
    std::printf("%9s %5s %10s %10s %14s %14s\n", "rows", "dest", "run s", "turns", "longest gap ms",
                "mean gap ms");
    const struct
    {
        char destination;
        const char *file;
    } runs[] = {{'C', "out.csv"},   {'T', "out.txt"},    {'X', "out.dbf"},
                {'M', "merge.rtf"}, {'R', "report.rtf"}, {' ', "out.pdf"}};
    for (const auto &run : runs) {
        // The library and report names go into 255-byte zero-padded buffers, and those sizes are
        // passed beside them.
        QByteArray lib = library.toUtf8();
        lib.resize(255, '\0');
        QByteArray report("Export");
        report.resize(255, '\0');
        char dataSource[50] = {};
        const int32_t h =
            chooseReport("bench", lib.data(), 255, report.data(), 255, "", "", dataSource, 50);
        // A zero handle means no report was chosen, and the bench stops there.
        if (!h)
            return 0;
        setDisplayStatus(h, -1);
        turns.start();
        const double seconds = orv::bench::timedRun(h, rows, run.destination,
                                                    dir.filePath(QString::fromLatin1(run.file)));
        turns.turn(); // the gap up to the run's end
        std::printf("%9ld %5c %10.3f %10lld %14.1f %14.2f\n", rows, run.destination, seconds,
                    static_cast<long long>(turns.count), double(turns.longest) / 1e6,
                    turns.count ? double(turns.clock.nsecsElapsed()) / 1e6 / double(turns.count)
                                : 0.0);
        std::fflush(stdout);
    }
    endRuntimeInstance();
    return 0;
}
