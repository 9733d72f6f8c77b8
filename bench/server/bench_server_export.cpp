// CSV export of up to 1M rows from PostgreSQL through the runtime library, over ODBC and over
// libpq by a postgresql:// URI, beside `psql -c "\copy (SELECT ...) TO ... CSV HEADER"` of the
// same query in the same run; the ratio is the figure. Also the peak memory of the process
// (VmHWM), which shows whether the rows stream or are held all at once: each path runs in a
// process of its own.
// Needs the servers of tests/engine/servers.sh:
//   eval "$(tests/engine/servers.sh start)"; bench_server_export [max rows] [DSN or URI]
// Without a data source both paths run, one after the other. The table bench_rows is made in
// the PostgreSQL database of the DSN OrvPgTest (orvtest).
#include "../timedrun.h"
#include "ttrpt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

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

QString psql()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("psql"));
    return onPath.isEmpty() ? QStringLiteral("/usr/bin/psql") : onPath;
}

QStringList psqlArgs(const QString &command)
{
    return {QStringLiteral("-q"),
            QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"),
            QStringLiteral("127.0.0.1"),
            QStringLiteral("-p"),
            qEnvironmentVariable("ORVANTA_PG_PORT"),
            QStringLiteral("-U"),
            qEnvironmentVariable("ORVANTA_SERVER_USER", QStringLiteral("orvanta")),
            QStringLiteral("-d"),
            QStringLiteral("orvtest"),
            QStringLiteral("-c"),
            command};
}

double runPsql(const QString &command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(psql(), psqlArgs(command));
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

const char *const kColumns = "ID, CUSTNO, ORDDATE, NAME, AMT, NOTE";

double runOurs(const QString &library, const QString &dsn, long rows, const QString &out)
{
    QByteArray lib = library.toUtf8();
    lib.resize(255, '\0');
    QByteArray report("Export");
    report.resize(255, '\0');
    QByteArray dataSource = dsn.toUtf8();
    dataSource.resize(50, '\0');
    const QByteArray user = qgetenv("ORVANTA_SERVER_USER");
    const QByteArray password = qgetenv("ORVANTA_SERVER_PASSWORD");
    const int32_t h = chooseReport("bench", lib.data(), 255, report.data(), 255, user.constData(),
                                   password.constData(), dataSource.data(), 50);
    if (!h) {
        char message[80] = {};
        char code[2] = {};
        getErrorInfo(0, message, 80, code);
        std::fprintf(stderr, "chooseReport failed: %s\n", message);
        return -1;
    }
    return orv::bench::timedRun(h, rows, 'C', out);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long maxRows = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (qEnvironmentVariableIsEmpty("ORVANTA_ODBCINI") ||
        qEnvironmentVariableIsEmpty("ORVANTA_PG_PORT")) {
        std::printf("No PostgreSQL server: run eval \"$(tests/engine/servers.sh start)\" first.\n");
        return 0;
    }
    if (argc <= 2) {
        const QString uri = QStringLiteral("postgresql://127.0.0.1:%1/orvtest")
                                .arg(qEnvironmentVariable("ORVANTA_PG_PORT"));
        for (const QString &source : {QStringLiteral("OrvPgTest"), uri}) {
            std::printf("\n%s\n", qPrintable(source));
            std::fflush(stdout);
            QProcess::execute(QCoreApplication::applicationFilePath(),
                              {QString::number(maxRows), source});
        }
        return 0;
    }
    const QString dsn = QString::fromLocal8Bit(argv[2]);
    qputenv("ODBCINI", qgetenv("ORVANTA_ODBCINI"));
    qputenv("ODBCSYSINI",
            QFileInfo(qEnvironmentVariable("ORVANTA_ODBCINI")).absolutePath().toUtf8());

    std::printf("making bench_rows (%ld rows) if needed...\n", maxRows);
    std::fflush(stdout);
    const QString make =
        QStringLiteral(
            "DROP TABLE IF EXISTS bench_rows; CREATE TABLE bench_rows AS SELECT i AS id,"
            " 1000 + i %% 997 AS custno, to_char(date '2024-01-01' + i %% 700, 'YYYY-MM-DD') AS "
            "orddate,"
            " 'Customer ' || (i %% 997) || CASE WHEN i %% 50 = 0 THEN ', Inc.' ELSE '' END AS name,"
            " round((i %% 100000) / 7.0, 2)::double precision AS amt,"
            " CASE WHEN i %% 3 = 0 THEN NULL ELSE 'note ' || i END AS note"
            " FROM generate_series(1, %1) AS i; ALTER TABLE bench_rows ADD PRIMARY KEY (id); "
            "ANALYZE bench_rows;")
            .arg(maxRows)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (runPsql(make) < 0)
        return 0;

    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("bench.toml"));
    QFile lib(library);
    lib.open(QIODevice::WriteOnly);
    // Upper-case names against the lower-case table, as a library written for SQLite has them.
    lib.write("[[report]]\nname = \"Export\"\ndatasource = \"OrvPgTest\"\nmaster = \"BENCH_ROWS\"\n"
              "filter = \"ID <= @Rows\"\nsort = [\"ID\"]\nparameters = { Rows = 0 }\n");
    for (const char *c : {"ID", "CUSTNO", "ORDDATE", "NAME", "AMT", "NOTE"})
        lib.write(QByteArray("  [[report.column]]\n  field = \"") + c + "\"\n");
    lib.close();
    initRuntimeInstance();

    // "ours cpu s": this process's processor time for the run; the rest of "ours s" is
    // spent waiting for the server (or for a processor, on a busy machine).
    std::printf("%9s %10s %10s %12s %10s %12s %7s %10s %10s %10s\n", "rows", "ours s", "ours cpu s",
                "ours rows/s", "psql s", "psql r/s", "ratio", "ours MB", "psql MB", "VmHWM kB");
    for (long rows = 10000; rows <= maxRows; rows *= 10) {
        const QString reference = dir.filePath(QStringLiteral("ref.csv"));
        const double ref = runPsql(QStringLiteral("\\copy (SELECT %1 FROM bench_rows WHERE id <= %2"
                                                  " ORDER BY id) TO '%3' CSV HEADER")
                                       .arg(QLatin1String(kColumns))
                                       .arg(rows)
                                       .arg(reference));
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        const double cpuBefore = cpuSeconds();
        const double ours = runOurs(library, dsn, rows, out);
        const double cpu = cpuSeconds() - cpuBefore;
        std::printf("%9ld %10.3f %10.3f %12.0f %10.3f %12.0f %7.2f %10.1f %10.1f %10ld\n", rows,
                    ours, cpu, ours > 0 ? double(rows) / ours : 0.0, ref,
                    ref > 0 ? double(rows) / ref : 0.0, ref > 0 && ours > 0 ? ours / ref : 0.0,
                    double(QFileInfo(out).size()) / 1e6, double(QFileInfo(reference).size()) / 1e6,
                    vmHwmKb());
        std::fflush(stdout);
    }
    endRuntimeInstance();
    runPsql(QStringLiteral("DROP TABLE IF EXISTS bench_rows"));
    return 0;
}
