// Export rate and peak memory of the DBF, merge RTF, worksheet and workbook writers.
// Usage: bench_writers [rows...]   (default 10000 100000; the worksheet stops at its
// limit of 8,191 data rows; the workbook takes every row, a new sheet past 1,048,575). Peak memory
// is VmHWM, reset before each run where the kernel allows it, so each figure is that run's own
// peak. Beside the workbook: the same rows as delimited text, and, when an office suite's
// `soffice` is on PATH, the time it takes to convert that text into a workbook headless (its
// peak memory is its own process's, not measured here).

#include "datawriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;
using orv::writers::Column;
using orv::writers::ColumnType;

namespace {

long statusKb(const char *key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QList<Column> columns()
{
    const auto make = [](const char *name, ColumnType type, int width) {
        Column c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.width = width;
        return c;
    };
    return {make("ORDER_ID", ColumnType::Number, 8), make("CUSTOMER", ColumnType::Text, 24),
            make("ORDERED", ColumnType::Date, 10),   make("AMOUNT", ColumnType::Number, 10),
            make("QUANTITY", ColumnType::Number, 5), make("PAID", ColumnType::Logical, 1)};
}

QVariantList row(qint64 i)
{
    static const QStringList names{u"Ångström Trading"_s, u"Bérénice & Fils"_s,
                                   u"Carter Supplies"_s, u"Dąbrowski Sp."_s, u"Eastwood Ltd"_s};
    return {i,
            QString(names.at(int(i % names.size())) + u' ' + QString::number(i % 997)),
            QDate(2020, 1, 1).addDays(i % 1500),
            double(i % 100000) / 100.0 + 0.25,
            qint64(i % 40 + 1),
            (i % 3) == 0};
}

// The office suite converting the delimited text at csv into a workbook, timed.
void measureOfficeConversion(const QString &csv, qint64 rows, const QString &dir)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) {
        std::printf("%-10s %9lld rows  skipped: no soffice on PATH\n", "CSV->XLSX",
                    static_cast<long long>(rows));
        return;
    }
    QProcess office;
    // A profile of its own, so that a running instance of the user's is neither used nor
    // disturbed.
    office.setProgram(soffice);
    office.setArguments({u"-env:UserInstallation=file://"_s + dir + u"/office-profile"_s,
                         u"--headless"_s, u"--convert-to"_s, u"xlsx"_s, u"--outdir"_s,
                         dir + u"/office"_s, csv});
    QElapsedTimer timer;
    timer.start();
    office.start();
    const bool ok = office.waitForFinished(-1) && office.exitStatus() == QProcess::NormalExit &&
                    office.exitCode() == 0;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QString written = dir + u"/office/"_s + QFileInfo(csv).completeBaseName() + u".xlsx"_s;
    if (!ok || !QFileInfo::exists(written)) {
        std::printf("%-10s %9lld rows  failed: %s\n", "CSV->XLSX", static_cast<long long>(rows),
                    office.readAllStandardError().constData());
        return;
    }
    std::printf("%-10s %9lld rows  %8.3f s  %10.0f rows/s  %8.1f MB file  (office suite)\n",
                "CSV->XLSX", static_cast<long long>(rows), seconds, double(rows) / seconds,
                double(QFileInfo(written).size()) / 1e6);
    QFile::remove(written);
}

// Writes rows through the writer of code; the file is kept when keep is true (the caller
// removes it), else removed. Returns the file written, empty on failure.
QString measure(char code, const char *format, qint64 rows, const QString &dir,
                const QString &ending = QString(), bool keep = false)
{
    const QString target =
        dir + u"/out."_s + (ending.isEmpty() ? QString(QChar::fromLatin1(code)) : ending);
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    auto writer = orv::writers::makeRowWriter(code, target);
    bool ok = writer->begin(target, columns());
    for (qint64 i = 0; ok && i < rows; ++i)
        ok = writer->writeRow(row(i));
    ok = ok && writer->finish();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!ok) {
        std::printf("%-10s %9lld rows  failed: %s\n", format, static_cast<long long>(rows),
                    qPrintable(writer->errorString()));
        return {};
    }
    std::printf("%-10s %9lld rows  %8.3f s  %10.0f rows/s  %8.1f MB file  peak %6ld kB\n", format,
                static_cast<long long>(rows), seconds, double(rows) / seconds,
                double(QFileInfo(target).size()) / 1e6, statusKb("VmHWM"));
    if (!keep)
        QFile::remove(target);
    return target;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<qint64> counts;
    for (int i = 1; i < argc; ++i)
        counts << QByteArray(argv[i]).toLongLong();
    if (counts.isEmpty())
        counts = {10000, 100000};

    QTemporaryDir dir;
    std::printf("baseline before any run: peak %ld kB\n", statusKb("VmHWM"));
    for (const qint64 rows : std::as_const(counts)) {
        measure('X', "DBF", rows, dir.path());
        measure('M', "merge RTF", rows, dir.path());
        measure('W', "WKS", qMin<qint64>(rows, 8191), dir.path());
        measure('W', "XLSX", rows, dir.path(), u"xlsx"_s);
        const QString csv = measure('C', "CSV", rows, dir.path(), u"csv"_s, true);
        if (!csv.isEmpty()) {
            measureOfficeConversion(csv, rows, dir.path());
            QFile::remove(csv);
        }
    }
    return 0;
}
