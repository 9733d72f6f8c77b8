// CSV export of up to 1M rows through the runtime library, from PostgreSQL over ODBC and over
// libpq by a postgresql:// URI, beside `psql -c "\copy (SELECT ...) TO ... CSV HEADER"` of the
// same query in the same run, and from MariaDB over ODBC and over libmariadb by a mariadb://
// URI, beside `mariadb -B -e "SELECT ..."` writing to a file; the ratio is the figure. Also the
// peak memory of the process (VmHWM), which shows whether the rows stream or are held all at once:
// each path runs in a process of its own. Needs the servers of tests/engine/servers.sh:
//   eval "$(tests/engine/servers.sh start)"; bench_server_export [max rows] [DSN or URI]
// Without a data source the four paths run, one after the other. The table bench_rows is made
// in the database orvtest of the server the source names.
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

bool g_mariadb = false; // the source is MariaDB's: its client and its SQL

QString client()
{
    const QString name = g_mariadb ? QStringLiteral("mariadb") : QStringLiteral("psql");
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? QStringLiteral("/usr/bin/") + name : onPath;
}

QStringList clientArgs(const QString &command)
{
    const QString user = qEnvironmentVariable("ORVANTA_SERVER_USER", QStringLiteral("orvanta"));
    if (g_mariadb)
        return {QStringLiteral("--no-defaults"),
                QStringLiteral("-B"),
                QStringLiteral("-h"),
                QStringLiteral("127.0.0.1"),
                QStringLiteral("-P"),
                qEnvironmentVariable("ORVANTA_MY_PORT"),
                QStringLiteral("-u"),
                user,
                QStringLiteral("orvtest"),
                QStringLiteral("-e"),
                command};
    return {QStringLiteral("-q"),
            QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"),
            QStringLiteral("127.0.0.1"),
            QStringLiteral("-p"),
            qEnvironmentVariable("ORVANTA_PG_PORT"),
            QStringLiteral("-U"),
            user,
            QStringLiteral("-d"),
            QStringLiteral("orvtest"),
            QStringLiteral("-c"),
            command};
}

// Runs the server's client; outFile: where its standard output goes (mariadb -B).
double runClient(const QString &command, const QString &outFile = {})
{
    QProcess p;
    if (outFile.isEmpty())
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    else
        p.setStandardOutputFile(outFile);
    if (g_mariadb) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("ORVANTA_SERVER_PASSWORD"));
        p.setProcessEnvironment(env);
    }
    QElapsedTimer timer;
    timer.start();
    p.start(client(), clientArgs(command));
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
        const QString pgUri = QStringLiteral("postgresql://127.0.0.1:%1/orvtest")
                                  .arg(qEnvironmentVariable("ORVANTA_PG_PORT"));
        const QString myUri = QStringLiteral("mariadb://127.0.0.1:%1/orvtest")
                                  .arg(qEnvironmentVariable("ORVANTA_MY_PORT"));
        for (const QString &source :
             {QStringLiteral("OrvPgTest"), pgUri, QStringLiteral("OrvMyTest"), myUri}) {
            std::printf("\n%s\n", qPrintable(source));
            std::fflush(stdout);
            QProcess::execute(QCoreApplication::applicationFilePath(),
                              {QString::number(maxRows), source});
        }
        return 0;
    }
    const QString dsn = QString::fromLocal8Bit(argv[2]);
    g_mariadb = dsn.startsWith(QLatin1String("OrvMy")) || dsn.startsWith(QLatin1String("mariadb:"));
    // The DSN rows measure ODBC: a DSN that maps one to one would otherwise open natively.
    qputenv("ORVANTA_ODBC_NATIVE", "0");
    qputenv("ODBCINI", qgetenv("ORVANTA_ODBCINI"));
    qputenv("ODBCSYSINI",
            QFileInfo(qEnvironmentVariable("ORVANTA_ODBCINI")).absolutePath().toUtf8());

    std::printf("making bench_rows (%ld rows) if needed...\n", maxRows);
    std::fflush(stdout);
    const QString make =
        QString(g_mariadb
                    ? QStringLiteral(
                          "DROP TABLE IF EXISTS BENCH_ROWS; CREATE TABLE BENCH_ROWS (ID BIGINT "
                          "PRIMARY KEY, CUSTNO BIGINT, ORDDATE TEXT, NAME TEXT, AMT DOUBLE, NOTE "
                          "TEXT) DEFAULT CHARSET=utf8mb4; INSERT INTO BENCH_ROWS SELECT seq, 1000 "
                          "+ seq %% 997, DATE_FORMAT(DATE '2024-01-01' + INTERVAL seq %% 700 DAY, "
                          "'%Y-%m-%d'), CONCAT('Customer ', seq %% 997, IF(seq %% 50 = 0, ', "
                          "Inc.', '')), ROUND((seq %% 100000) / 7.0, 2), IF(seq %% 3 = 0, NULL, "
                          "CONCAT('note ', seq)) FROM seq_1_to_%1; ANALYZE TABLE BENCH_ROWS;")
                    : QStringLiteral(
                          "DROP TABLE IF EXISTS bench_rows; CREATE TABLE bench_rows AS SELECT i "
                          "AS id, 1000 + i %% 997 AS custno, to_char(date '2024-01-01' + i %% "
                          "700, 'YYYY-MM-DD') AS orddate, 'Customer ' || (i %% 997) || CASE WHEN "
                          "i %% 50 = 0 THEN ', Inc.' ELSE '' END AS name, round((i %% 100000) / "
                          "7.0, 2)::double precision AS amt, CASE WHEN i %% 3 = 0 THEN NULL ELSE "
                          "'note ' || i END AS note FROM generate_series(1, %1) AS i; ALTER TABLE "
                          "bench_rows ADD PRIMARY KEY (id); ANALYZE bench_rows;"))
            .arg(maxRows)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (runClient(make) < 0)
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
                "ours rows/s", "client s", "client r/s", "ratio", "ours MB", "client MB",
                "VmHWM kB");
    for (long rows = 10000; rows <= maxRows; rows *= 10) {
        const QString reference = dir.filePath(QStringLiteral("ref.csv"));
        const QString select =
            QStringLiteral("SELECT %1 FROM bench_rows WHERE id <= %2 ORDER BY id")
                .arg(QLatin1String(kColumns))
                .arg(rows);
        const double ref =
            g_mariadb
                ? runClient(QString(select).replace(QStringLiteral("bench_rows"),
                                                    QStringLiteral("BENCH_ROWS")),
                            reference)
                : runClient(
                      QStringLiteral("\\copy (%1) TO '%2' CSV HEADER").arg(select, reference));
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
    runClient(g_mariadb ? QStringLiteral("DROP TABLE IF EXISTS BENCH_ROWS")
                        : QStringLiteral("DROP TABLE IF EXISTS bench_rows"));
    return 0;
}
