// What orvanta-run writes besides the report outputs, end to end through the built runner
// and the real runtime over the demo database: the --json results file, output names that
// are filled in at run time, the mail of the files the run wrote, and full disks. Whatever
// the target, the run's own files (the set, its log, the database, the library) come out
// byte for byte as they went in.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kRuntime = QStringLiteral(ORVANTA_BINDIR "/libttrpt.so");
const QString kDemoDir = QStringLiteral(ORVANTA_BINDIR "/../examples");

const QByteArray kLibrary = R"([[report]]
name = "Sales"
datasource = "demo.sqlite"
master = "ORDERS"
parameters = { Region = "West" }
  [[report.column]]
  field = "ORDERNO"
)";

struct Result
{
    int exitCode = -1; // -1: it did not end within the time
    QByteArray out;
    QString err;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A set of one item: the report Sales to `output` (as CSV unless another destination is
// given), with more item lines after it.
QByteArray setText(const QByteArray &output, const QByteArray &more = {},
                   const QByteArray &destination = "C")
{
    return "FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\nInstructions::\r\n"
           "DisplayInstructions::N\r\n- - - - 1 - - - -\r\nRI_REPORT::Sales\r\n"
           "Description::Item\r\nRI_LIBRARY::sales.toml\r\nRI_PRINTER::" +
           destination + "\r\nRI_OUTFILE::" + output + "\r\nRI_QUERY::S\r\n" + more + "SetEnd";
}

QList<QJsonObject> jsonLines(const QByteArray &text)
{
    QList<QJsonObject> list;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    return list;
}

} // namespace

class TestRunnerFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void jsonTargets_data();
    void jsonTargets();
    void jsonWhenTheSetCannotBeOpened();
    void filledInNameOverTheLog();
    void checkFindsWhatTheRunMeets_data();
    void checkFindsWhatTheRunMeets();
    void mailAttachesTheFileWritten();
    void mailBodyIsThePageWithItsText();
    void failedMailInJsonAndLog();
    void groupFilesGoToTheirAddresses();
    void fullDisk_data();
    void fullDisk();

private:
    Result run(const QStringList &arguments, int timeout = 60000);
    // Checksums of the run's own files; a link is recorded as a link to its target.
    QMap<QString, QByteArray> inputs() const;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The runner's mail settings: the server on this machine at port.
    void setMailServer(int port);
    // Starts the local SMTP server, which stores each message in folder mail/, and points
    // the runner's mail settings at it. Its port, or 0 with *skip set when the server's
    // module is missing and may be (else the server could not start: *skip stays empty).
    int startMailSink(QProcess &sink, QString *skip);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_set;
};

void TestRunnerFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(kDemoDir + u"/demo.sqlite"_s, path(u"demo.sqlite"_s)));
    QVERIFY(writeFile(path(u"sales.toml"_s), kLibrary));
    m_set = path(u"night.ovs"_s);
    QVERIFY(writeFile(m_set, setText("out.csv")));
    QVERIFY(writeFile(path(u"night.log"_s), "\r\nSet=earlier run\r\n"));
}

void TestRunnerFiles::setMailServer(int port)
{
    QSettings store(path(u"config/OrvantaS32.ini"_s), QSettings::IniFormat);
    store.setValue(u"Mail/Server"_s, u"127.0.0.1"_s);
    store.setValue(u"Mail/Port"_s, port);
    store.setValue(u"Mail/Sender"_s, u"reports@example.org"_s);
    store.setValue(u"Mail/TLS"_s, u"none"_s);
}

int TestRunnerFiles::startMailSink(QProcess &sink, QString *skip)
{
    if (!QDir(m_dir->path()).mkpath(u"mail"_s))
        return 0;
    sink.start(u"/usr/bin/python3"_s, {QStringLiteral(SMTPSINK), path(u"mail"_s)});
    if (!sink.waitForReadyRead(10000)) {
        const QString why = QString::fromUtf8(sink.readAllStandardError());
        if (why.contains(u"aiosmtpd"_s) && !qEnvironmentVariableIsSet("ORVANTA_REQUIRE_SMTP"))
            *skip = u"python3-aiosmtpd is not installed: the mail test needs a local SMTP server"_s;
        else
            qWarning("the SMTP server did not start: %s", qPrintable(why));
        return 0;
    }
    const int port = sink.readLine().trimmed().toInt();
    setMailServer(port);
    return port;
}

Result TestRunnerFiles::run(const QStringList &arguments, int timeout)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, kRuntime);
    env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
    env.insert(u"HOME"_s, m_dir->path());
    env.insert(u"SOURCE_DATE_EPOCH"_s, u"1772668800"_s); // 2026-03-05
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir->path());
    process.start(kRunner, arguments);
    Result r;
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QMap<QString, QByteArray> TestRunnerFiles::inputs() const
{
    QMap<QString, QByteArray> sums;
    for (const QString &name : QDir(m_dir->path()).entryList(QDir::Files | QDir::System)) {
        const QFileInfo info(path(name));
        if (info.isSymLink())
            sums[name] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isFile())
            sums[name] =
                QCryptographicHash::hash(readFile(info.filePath()), QCryptographicHash::Sha256);
    }
    return sums;
}

// --json FILE never replaces the set, its log, the database or the library, nor goes
// through a link, nor writes into anything but a plain file; each is left byte for byte.
void TestRunnerFiles::jsonTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("the set") << u"night.ovs"_s << 2 << u"would overwrite the set file"_s;
    QTest::newRow("the log") << u"night.log"_s << 2 << u"would overwrite the set's log"_s;
    QTest::newRow("the log before the first run")
        << u"first.log"_s << 2 << u"would overwrite the set's log"_s;
    QTest::newRow("the library") << u"sales.toml"_s << 2 << u"the report library of item 1"_s;
    // The set does not name the database (its report does): what the runtime used is
    // known when the run is over, and the results are not written then.
    QTest::newRow("the database") << u"demo.sqlite"_s << 1 << u"the data source of item 1"_s;
    for (const char *name : {"set", "log", "library", "database"})
        QTest::newRow(qPrintable(u"a link to the "_s + QLatin1StringView(name)))
            << u"link-"_s + QLatin1StringView(name) << 2 << u"is a symbolic link"_s;
    QTest::newRow("a pipe") << u"pipe"_s << 2 << u"not a plain file"_s;
    QTest::newRow("/dev/full") << u"/dev/full"_s << 2 << u"not a plain file"_s;
    QTest::newRow("a folder") << u"folder"_s << 2 << u"is a folder"_s;
    QTest::newRow("a missing folder") << u"nowhere/r.json"_s << 2 << u"does not exist"_s;
}

void TestRunnerFiles::jsonTargets()
{
    QFETCH(QString, target);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QStringList links{u"set:night.ovs"_s, u"log:night.log"_s, u"library:sales.toml"_s,
                            u"database:demo.sqlite"_s};
    for (const QString &link : links) {
        const QStringList parts = link.split(u':');
        QVERIFY(QFile::link(path(parts.at(1)), path(u"link-"_s + parts.at(0))));
    }
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"pipe"_s)).constData(), 0600), 0);
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    // A set whose log does not exist yet.
    QVERIFY(writeFile(path(u"first.ovs"_s), readFile(m_set)));
    const QMap<QString, QByteArray> before = inputs();

    const QString set = target == u"first.log"_s ? path(u"first.ovs"_s) : m_set;
    const Result r = run({set, u"--json"_s, target}, 20000);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(u"orvanta-run: cannot write the results to "_s + target),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QMap<QString, QByteArray> after = inputs();
    QMap<QString, QByteArray> expected = before;
    // A run that went ahead wrote its output and appended its record, and nothing else.
    if (exitCode == 1) {
        QVERIFY(after.remove(u"out.csv"_s));
        QVERIFY(readFile(path(u"night.log"_s)).startsWith("\r\nSet=earlier run\r\n\r\nSet="));
        after.remove(u"night.log"_s);
        expected.remove(u"night.log"_s);
    }
    QCOMPARE(after, expected);
    QCOMPARE(QDir(path(u"folder"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    // No temporary file is left beside any target.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Hidden | QDir::Files).filter(u".json"_s),
             QStringList());
}

// A set that cannot be opened, or a runtime that cannot be loaded, leaves an earlier
// results file as it was; a run that can write them replaces it whole.
void TestRunnerFiles::jsonWhenTheSetCannotBeOpened()
{
    const QString results = path(u"results.json"_s);
    QVERIFY(writeFile(results, "{\"earlier\": true}\n"));
    Result r = run({path(u"missing.ovs"_s), u"--json"_s, results});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(readFile(results), QByteArray("{\"earlier\": true}\n"));

    r = run({m_set, u"--json"_s, results});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> lines = jsonLines(readFile(results));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).value(u"writtenFile"_s).toString(), path(u"out.csv"_s));
    QCOMPARE(lines.at(1).value(u"summary"_s).toObject().value(u"exitStatus"_s).toInt(), 0);
}

// An output name filled in at run time that turns out to be the set's log (or the set) is
// refused by the run and by --check, and the log keeps its records.
void TestRunnerFiles::filledInNameOverTheLog()
{
    QVERIFY(writeFile(m_set, setText("{param:Region}.log", "Parameter::Region::night\r\n")));
    const QMap<QString, QByteArray> before = inputs();

    const Result check = run({u"--check"_s, m_set});
    QCOMPARE(check.exitCode, 1);
    const QByteArray refused = "1 Item: R Report could not complete: Output file "
                               "{param:Region}.log (" +
                               path(u"night.log"_s).toUtf8() + ") would overwrite the set's log";
    QVERIFY2(check.out.contains(refused), check.out.constData());
    QCOMPARE(inputs(), before);

    const Result r = run({m_set});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains("!! Report could not complete: Output file {param:Region}.log ("),
             r.out.constData());
    const QByteArray log = readFile(path(u"night.log"_s));
    QVERIFY2(log.startsWith("\r\nSet=earlier run\r\n\r\nSet="), log.constData());
    QVERIFY(!log.contains("ORDERNO"));
}

// What --check says of an output file is what the run then meets.
void TestRunnerFiles::checkFindsWhatTheRunMeets_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("message"); // empty: both succeed

    QTest::newRow("writable") << QByteArray("fine-{date}.csv") << QString();
    QTest::newRow("missing folder")
        << QByteArray("nowhere/{date}.csv") << u"The folder of output file "_s;
    QTest::newRow("folder is a file") << QByteArray("sales.toml/out.csv") << u"is not a folder"_s;
    // Longer than the runtime's output name buffer: the program says so before the runtime.
    QTest::newRow("name over 255 bytes")
        << QByteArray(300, 'n') << u"is longer than its buffer of 255 bytes"_s;
    // The temporary file beside the output needs seven bytes more.
    QTest::newRow("name of 250 bytes")
        << QByteArray(250, 'n') << u"is too long: 250 bytes, at most 248 here"_s;
    QTest::newRow("name of 248 bytes") << QByteArray(248, 'n') << QString();
    QTest::newRow("a filled-in name over the library")
        << QByteArray("{param:Region}.toml") << u"would overwrite the report library"_s;
    if (::geteuid() != 0) // the owner of every folder writes anywhere
        QTest::newRow("read-only folder")
            << QByteArray("locked/out.csv") << u"cannot be created: Permission denied"_s;
}

void TestRunnerFiles::checkFindsWhatTheRunMeets()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, message);
    QVERIFY(QDir(m_dir->path()).mkdir(u"locked"_s));
    QVERIFY(QFile::setPermissions(path(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(path(u"locked"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY(writeFile(m_set, setText(output, "Parameter::Region::sales\r\n")));
    const QMap<QString, QByteArray> before = inputs();

    const Result check = run({u"--check"_s, m_set});
    const Result r = run({m_set});
    if (message.isEmpty()) {
        QCOMPARE(check.exitCode, 0);
        QVERIFY2(check.out.endsWith(": ok\n"), check.out.constData());
        QCOMPARE(r.exitCode, 0);
        return;
    }
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.out.startsWith("1 Item: "), check.out.constData());
    QVERIFY2(QString::fromUtf8(check.out).contains(message), check.out.constData());
    QCOMPARE(r.exitCode, 1);
    const QString failure = QString::fromUtf8(r.out).section(u"\n!! "_s, 1);
    QVERIFY2(failure.contains(message), r.out.constData());
    // The check's line ends with the run's own message.
    QVERIFY2(check.out.trimmed().endsWith(failure.trimmed().toUtf8()),
             QByteArray(check.out + r.out).constData());
    QMap<QString, QByteArray> after = inputs();
    after.remove(u"night.log"_s);
    QMap<QString, QByteArray> expected = before;
    expected.remove(u"night.log"_s);
    QCOMPARE(after, expected);
}

// The mail attaches exactly the file that the runtime wrote, never another file that
// matches the name's pattern (here a newer one, as another process might leave).
void TestRunnerFiles::mailAttachesTheFileWritten()
{
    QProcess sink;
    QString skip;
    if (startMailSink(sink, &skip) == 0) {
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QFAIL("the SMTP server did not start");
    }
    const auto stopSink = qScopeGuard([&] {
        sink.closeWriteChannel();
        sink.waitForFinished(5000);
    });
    QVERIFY(writeFile(m_set, setText("sales-{param:Region}.csv")));
    // Newer than anything the run writes, and matching "sales-*.csv".
    const QString decoy = path(u"sales-decoy.csv"_s);
    QVERIFY(writeFile(decoy, "not this one"));
    QFile decoyFile(decoy);
    QVERIFY(decoyFile.open(QIODevice::ReadWrite));
    QVERIFY(decoyFile.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                  QFileDevice::FileModificationTime));
    decoyFile.close();

    const Result r = run({m_set, u"--mail-to"_s, u"boss@example.org"_s});
    QCOMPARE(r.exitCode, 0);
    QFile received(path(u"mail/msg-1.json"_s));
    QTRY_VERIFY(received.exists() && received.size() > 0);
    QVERIFY(received.open(QIODevice::ReadOnly));
    const QJsonObject attachments =
        QJsonDocument::fromJson(received.readAll()).object().value(u"attachments"_s).toObject();
    QCOMPARE(attachments.keys(), QStringList{u"sales-West.csv"_s});
    QCOMPARE(QByteArray::fromBase64(attachments.value(u"sales-West.csv"_s).toString().toLatin1()),
             readFile(path(u"sales-West.csv"_s)));
}

// --mail-body: an HTML page as the message's HTML, its text (tags gone, references
// decoded) as the plain alternative before the record.
void TestRunnerFiles::mailBodyIsThePageWithItsText()
{
    QProcess sink;
    QString skip;
    if (startMailSink(sink, &skip) == 0) {
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QFAIL("the SMTP server did not start");
    }
    const auto stopSink = qScopeGuard([&] {
        sink.closeWriteChannel();
        sink.waitForFinished(5000);
    });
    QVERIFY(writeFile(m_set, setText("out.csv")));
    const QByteArray page = "<!DOCTYPE html><html><head><style>td{color:red}</style></head>"
                            "<body><h1>Sales &amp; more</h1><table><tr><td>West</td>"
                            "<td>&lt;script&gt; 1,050.00</td></tr></table></body></html>\n";
    QVERIFY(writeFile(path(u"body.html"_s), page));
    const Result r =
        run({m_set, u"--mail-to"_s, u"boss@example.org"_s, u"--mail-body"_s, path(u"body.html"_s)});
    QCOMPARE(r.exitCode, 0);
    QFile received(path(u"mail/msg-1.json"_s));
    QTRY_VERIFY(received.exists() && received.size() > 0);
    QVERIFY(received.open(QIODevice::ReadOnly));
    const QJsonObject mail = QJsonDocument::fromJson(received.readAll()).object();
    QCOMPARE(mail.value(u"html"_s).toString().toUtf8().trimmed(), page.trimmed());
    const QString text = mail.value(u"body"_s).toString().remove(u'\r');
    QVERIFY2(text.startsWith(u"Sales & more\nWest\t<script> 1,050.00"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"color"_s) && text.contains(u"\n-- \nSet="_s), qPrintable(text));
    QVERIFY(mail.value(u"raw"_s).toString().contains(u"multipart/alternative"_s));
    QVERIFY(run({m_set, u"--mail-body"_s, path(u"body.html"_s)}).exitCode != 0); // no --mail-to
}

// A mail that cannot be sent: the exit status, the JSON summary and the log all say so.
void TestRunnerFiles::failedMailInJsonAndLog()
{
    setMailServer(1); // nobody listens
    const QString results = path(u"results.json"_s);
    const Result r = run({m_set, u"--json"_s, results, u"--mail-to"_s, u"boss@example.org"_s});
    if (r.err.contains(u"Mail cannot be sent: "_s))
        QSKIP("this build cannot load its mail module");
    QCOMPARE(r.exitCode, 1);
    const QList<QJsonObject> lines = jsonLines(readFile(results));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).value(u"ok"_s).toBool());
    const QJsonObject summary = lines.at(1).value(u"summary"_s).toObject();
    QCOMPARE(summary.value(u"exitStatus"_s).toInt(), 1);
    QVERIFY(!summary.value(u"failed"_s).toBool());
    const QJsonObject mail = summary.value(u"mail"_s).toObject();
    QCOMPARE(mail.value(u"sent"_s).toBool(true), false);
    QCOMPARE(mail.value(u"to"_s).toArray(), QJsonArray{u"boss@example.org"_s});
    const QString reason = mail.value(u"error"_s).toString();
    QVERIFY2(reason.contains(u"could not be sent through 127.0.0.1:1"_s), qPrintable(reason));
    const QString log = QString::fromUtf8(readFile(path(u"night.log"_s)));
    QVERIFY2(log.endsWith(u"\r\nMail for "_s + m_set + u"\r\n!! "_s + reason + u"\r\n"_s),
             qPrintable(log));
}

// An output split by group with burst_mail: one message per address of the data with its
// group's file; a group whose address is no address is reported (stderr, --json, the log,
// the exit status) and nothing is sent for it. The run's own mail carries neither file.
void TestRunnerFiles::groupFilesGoToTheirAddresses()
{
    QProcess sink;
    QString skip;
    if (startMailSink(sink, &skip) == 0) {
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QFAIL("the SMTP server did not start");
    }
    const auto stopSink = qScopeGuard([&] {
        sink.closeWriteChannel();
        sink.waitForFinished(5000);
    });
    QVERIFY(writeFile(path(u"sales.toml"_s), R"toml([[report]]
name = "Sales"
datasource = "demo.sqlite"
master = "CUSTOMERS"
sort = ["CUSTNO"]
burst_mail = "Iif(REGION = 'East', 'east at example.org', Lower(REGION) + '@example.org')"
  [[report.group]]
  field = "REGION"
  [[report.column]]
  field = "CUSTNO"
)toml"));
    QVERIFY(writeFile(m_set, setText("cust-{group}.csv")));
    const QString results = path(u"results.json"_s);
    const Result r = run({m_set, u"--json"_s, results, u"--mail-to"_s, u"boss@example.org"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"group \"East\""_s) && r.err.contains(u"not a mail address"_s),
             qPrintable(r.err));

    // One message per address, in the order of the groups; the run's own mail last.
    const QList<std::pair<QString, QString>> expected{{u"south@example.org"_s, u"cust-South.csv"_s},
                                                      {u"west@example.org"_s, u"cust-West.csv"_s}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QFile received(path(u"mail/msg-%1.json"_s.arg(i + 1)));
        QTRY_VERIFY(received.exists() && received.size() > 0);
        QVERIFY(received.open(QIODevice::ReadOnly));
        const QJsonObject mail = QJsonDocument::fromJson(received.readAll()).object();
        QCOMPARE(mail.value(u"to"_s).toArray(), QJsonArray{expected.at(i).first});
        const QJsonObject attachments = mail.value(u"attachments"_s).toObject();
        QCOMPARE(attachments.keys(), QStringList{expected.at(i).second});
        QCOMPARE(
            QByteArray::fromBase64(attachments.value(expected.at(i).second).toString().toLatin1()),
            readFile(path(expected.at(i).second)));
    }
    QFile summaryMail(path(u"mail/msg-3.json"_s));
    QTRY_VERIFY(summaryMail.exists() && summaryMail.size() > 0);
    QVERIFY(summaryMail.open(QIODevice::ReadOnly));
    const QJsonObject runMail = QJsonDocument::fromJson(summaryMail.readAll()).object();
    QCOMPARE(runMail.value(u"to"_s).toArray(), QJsonArray{u"boss@example.org"_s});
    QVERIFY(runMail.value(u"attachments"_s).toObject().isEmpty());
    QVERIFY(!QFile::exists(path(u"mail/msg-4.json"_s)));
    QVERIFY(QFile::exists(path(u"cust-East.csv"_s)));

    const QList<QJsonObject> lines = jsonLines(readFile(results));
    QCOMPARE(lines.size(), 2);
    QStringList files;
    for (const QJsonValue &f : lines.at(0).value(u"writtenFiles"_s).toArray())
        files << QFileInfo(f.toObject().value(u"path"_s).toString()).fileName() + u' ' +
                     f.toObject().value(u"mailTo"_s).toString();
    QCOMPARE(files, (QStringList{u"cust-East.csv east at example.org"_s,
                                 u"cust-South.csv south@example.org"_s,
                                 u"cust-West.csv west@example.org"_s}));
    QStringList sent;
    for (const QJsonValue &d :
         lines.at(1).value(u"summary"_s).toObject().value(u"groupMail"_s).toArray())
        sent << d.toObject().value(u"group"_s).toString() + u' ' +
                    (d.toObject().value(u"sent"_s).toBool()
                         ? u"sent"_s
                         : d.toObject().value(u"error"_s).toString());
    QCOMPARE(sent, (QStringList{u"East \"east at example.org\" is not a mail address"_s,
                                u"South sent"_s, u"West sent"_s}));
    const QString log = QString::fromUtf8(readFile(path(u"night.log"_s)));
    QVERIFY2(log.contains(u"group \"South\": "_s + path(u"cust-South.csv"_s) +
                          u" -> south@example.org (sent)"_s) &&
                 log.contains(u"!! not sent: \"east at example.org\" is not a mail address"_s),
             qPrintable(log));
}

// A full disk: the item fails with the system's reason, its long path shortened in the
// middle so that the reason survives the message buffer; the existing output and results
// files stay whole. Needs a small file system of its own (root mounts one; else skipped).
void TestRunnerFiles::fullDisk_data()
{
    QTest::addColumn<QByteArray>("destination");
    QTest::newRow("csv") << QByteArray("C");
    QTest::newRow("text") << QByteArray("T");
    QTest::newRow("dbf") << QByteArray("X");
    QTest::newRow("merge") << QByteArray("M");
    QTest::newRow("rtf") << QByteArray("R");
    QTest::newRow("worksheet") << QByteArray("W");
    QTest::newRow("pdf") << QByteArray(" ");
}

void TestRunnerFiles::fullDisk()
{
    QFETCH(QByteArray, destination);
    const QString disk = path(u"disk"_s);
    QVERIFY(QDir().mkpath(disk));
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("no tmpfs can be mounted here (needs root): the full disk is not tried");
    const auto unmount =
        qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    const QString deep =
        disk + u'/' + QString(60, u'a') + u'/' + QString(60, u'b') + u'/' + QString(60, u'c');
    QVERIFY(QDir().mkpath(deep));
    const QString output = deep + u"/out.csv"_s;
    const QString results = disk + u"/results.json"_s;
    QVERIFY(writeFile(output, "earlier output"));
    QVERIFY(writeFile(results, "{\"earlier\": true}\n"));
    {
        // Fill it up.
        QFile filler(disk + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QVERIFY(writeFile(m_set, setText(output.toUtf8(), {}, destination)));

    const Result r = run({m_set, u"--json"_s, results});
    QCOMPARE(r.exitCode, 1);
    const QString out = QString::fromUtf8(r.out);
    QVERIFY2(out.contains(u"!! Report could not complete: "_s), qPrintable(out));
    QVERIFY2(out.contains(u"No space left on device"_s), qPrintable(out));
    QVERIFY2(!out.contains(u"Unknown error"_s), qPrintable(out));
    // The runtime's message fits its 200-byte buffer whole: the path gave way, not the reason.
    const QString message =
        out.section(u"!! Report could not complete: "_s, 1).section(u'\n', 0, 0);
    QVERIFY2(message.toUtf8().size() < 200, qPrintable(message));
    if (message.contains(u"out.csv"_s))
        QVERIFY2(message.contains(u".../out.csv"_s), qPrintable(message));
    QVERIFY2(r.err.contains(u"cannot write the results to "_s + results), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"No space left on device"_s), qPrintable(r.err));
    QCOMPARE(readFile(output), QByteArray("earlier output"));
    QCOMPARE(readFile(results), QByteArray("{\"earlier\": true}\n"));
}

QTEST_GUILESS_MAIN(TestRunnerFiles)
#include "tst_runnerfiles.moc"
