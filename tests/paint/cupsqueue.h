#pragma once

// The CUPS PDF queue that .ci/run sets up, as tests see it: whether it is there, the PDF
// its spooler wrote for a job, and the job's copies and sheets. Header-only, so that any
// test printing through the runtime can use it:
//
//     orv::test::CupsQueue queue;
//     if (const QString why = queue.unavailableReason(); !why.isEmpty()) {
//         if (queue.required()) QFAIL(qPrintable(why));
//         QSKIP(qPrintable(why));
//     }
//     ... print with the job (document) name N ...
//     orv::test::CupsQueue::Job job;
//     const QString pdf = queue.waitForJob(N, &job); // empty after the timeout
//
// Environment: ORVANTA_CUPS_PRINTER (default OrvantaPDF), ORVANTA_CUPS_PDF_DIR (default
// /var/spool/cups-pdf/orvanta), ORVANTA_REQUIRE_CUPS=1 (CI: missing means failure).
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace orv::test {

class CupsQueue final
{
public:
    struct Job
    {
        int id = 0;
        int copies = 0; // 0: the job did not say (one copy)
        int sheets = 0;
    };

    CupsQueue()
        : m_printer(env("ORVANTA_CUPS_PRINTER", QStringLiteral("OrvantaPDF"))),
          m_spool(env("ORVANTA_CUPS_PDF_DIR", QStringLiteral("/var/spool/cups-pdf/orvanta")))
    {
    }

    QString printer() const { return m_printer; }
    QString spoolDir() const { return m_spool; }
    static bool required() { return qEnvironmentVariable("ORVANTA_REQUIRE_CUPS") == u"1"; }

    // Empty when the queue can be printed to and read back; else why not.
    QString unavailableReason() const
    {
        for (const char *tool : {"pdftotext", "pdfinfo", "ipptool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        if (!QPrinterInfo::availablePrinterNames().contains(m_printer))
            return QStringLiteral("the CUPS queue %1 is not reachable (see .ci/run)")
                .arg(m_printer);
        if (!QFileInfo(m_spool).isDir())
            return QStringLiteral("the PDF queue's folder %1 does not exist").arg(m_spool);
        return {};
    }

    // The completed jobs of the queue, asked of the server.
    QList<Job> completedJobs() const
    {
        if (!m_ippTest.isValid())
            return {};
        const QString file = m_ippTest.filePath(QStringLiteral("jobs.test"));
        if (!QFileInfo::exists(file)) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly))
                return {};
            f.write("{\n NAME \"Completed jobs\"\n OPERATION Get-Jobs\n"
                    " GROUP operation-attributes-tag\n"
                    " ATTR charset attributes-charset utf-8\n"
                    " ATTR naturalLanguage attributes-natural-language en\n"
                    " ATTR uri printer-uri $uri\n"
                    " ATTR keyword which-jobs completed\n"
                    " ATTR keyword requested-attributes job-id,copies,job-media-sheets-completed\n"
                    " STATUS successful-ok\n"
                    " DISPLAY job-id\n DISPLAY copies\n DISPLAY job-media-sheets-completed\n}\n");
        }
        QProcess p;
        p.start(
            QStringLiteral("ipptool"),
            {QStringLiteral("-c"), QStringLiteral("ipp://localhost/printers/") + m_printer, file});
        if (!p.waitForFinished(30000))
            return {};
        QList<Job> jobs;
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) { // after the header row
            const QStringList f = lines.at(i).split(u',');
            if (f.size() >= 3)
                jobs << Job{f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt()};
        }
        return jobs;
    }

    // The PDF the queue wrote for the job named jobName, once the job is complete; empty when
    // it did not come within the time.
    QString waitForJob(const QString &jobName, Job *job, int timeoutMs = 60000) const
    {
        // The queue names each file after the job's title and id.
        const QRegularExpression idRe(QStringLiteral("job_(\\d+)"));
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const QStringList files =
                QDir(m_spool).entryList({jobName + QStringLiteral("*.pdf")}, QDir::Files);
            if (!files.isEmpty()) {
                const int id = idRe.match(files.first()).captured(1).toInt();
                for (const Job &j : completedJobs()) {
                    if (j.id == id) {
                        if (job)
                            *job = j;
                        return QDir(m_spool).filePath(files.first());
                    }
                }
            }
            QThread::msleep(200);
        }
        return {};
    }

    // Whether any file of that job name is in the queue's folder.
    bool hasFileFor(const QString &jobName) const
    {
        return !QDir(m_spool).entryList({jobName + QStringLiteral("*")}, QDir::Files).isEmpty();
    }

private:
    static QString env(const char *name, const QString &fallback)
    {
        const QString v = qEnvironmentVariable(name);
        return v.isEmpty() ? fallback : v;
    }

    QString m_printer;
    QString m_spool;
    QTemporaryDir m_ippTest;
};

} // namespace orv::test
