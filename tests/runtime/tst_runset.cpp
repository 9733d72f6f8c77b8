// orvanta-run SET.ovs end to end: the built runner, the scripted runtime library of
// tests/fakeruntime, a set file and the log beside it.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The built runner binary, taken from a compile-time directory. Every test starts it as a child
// process, and mailModuleMissing first copies it elsewhere.
const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
// A scripted runtime library. It reads its per-report script from the file named by
// FAKETTRPT_SCRIPT, which runner() points at script.txt in the test's directory.
const QString kFake = QStringLiteral(FAKETTRPT_DIR "/libfakettrpt.so");
// With this library, run_data expects exit 2 and "endReport" named on stderr.
const QString kIncomplete = QStringLiteral(FAKETTRPT_DIR "/libfakettrpt_incomplete.so");

// Builds a set file with items numbered from 1. Item n has report Rn, description "Item n",
// destination C, query S and parameter Region=West. Lines end in CR LF, and the text ends in
// "SetEnd" with no line break. mailAfterTheRun depends on the exact "Description::Item n\r\n" line
// to insert an output file after it.
QByteArray setFile(int items)
{
    QByteArray text = "FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                      "Instructions::\r\nDisplayInstructions::N\r\n";
    for (int i = 1; i <= items; ++i) {
        text += "- - - - " + QByteArray::number(i) + " - - - -\r\n";
        text += "RI_REPORT::R" + QByteArray::number(i) + "\r\nRI_LIBRARY::/lib/demo.toml\r\n";
        text += "Description::Item " + QByteArray::number(i) + "\r\nRI_PRINTER::C\r\n";
        text += "RI_QUERY::S\r\nParameter::Region::West\r\n";
    }
    return text + "SetEnd";
}

// Matches one printed item line: date, start and end time with am/pm, the elapsed h:mm:ss, then
// "Item %1" with its data source, query and parameter fields. run() puts the item number in %1.
const QString kLine =
    uR"(^\d{1,2}/\d{1,2}/\d\d \d\d:\d\d [ap]m-\d\d:\d\d [ap]m \(\d+:\d\d:\d\d\) Item %1 // FakeDB // Q= // Parameters: Region=West$)"_s;

} // namespace

// QTest runs each private slot as a test function. Each test builds its own QTemporaryDir, set
// file and settings, so no test depends on another.
class TestRunSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void run_data();
    void run();
    void purgesWithoutAsking();
    void jsonResults();
    void mailAfterTheRun();
    void mailModuleMissing();

private:
    // exitCode stays -1 when the process does not finish in time. out holds stdout as non-empty
    // lines, and err holds all of stderr.
    struct Result
    {
        int exitCode = -1;
        QStringList out;
        QString err;
    };
    Result runner(const QTemporaryDir &dir, const QString &runtime, const QString &set,
                  const QStringList &options = {}, int timeout = 60000);
};

// Starts the runner with the set file first, then the options, and waits up to `timeout` ms. HOME
// and XDG_CONFIG_HOME point into the test directory, so the config/OrvantaS32.ini a test writes is
// the one the runner reads, and the user's own settings are neither read nor changed.
TestRunSet::Result TestRunSet::runner(const QTemporaryDir &dir, const QString &runtime,
                                      const QString &set, const QStringList &options, int timeout)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, runtime);
    env.insert(u"FAKETTRPT_SCRIPT"_s, dir.filePath(u"script.txt"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    process.setProcessEnvironment(env);
    process.start(kRunner, QStringList{set} + options);
    Result result;
    // On timeout the empty Result comes back, and the -1 exit code fails the caller's comparison.
    if (!process.waitForFinished(timeout))
        return result;
    result.exitCode = process.exitCode();
    // Skipping empty parts keeps the final newline from adding an empty entry, so out.size()
    // equals the number of printed lines.
    result.out =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Each row gives the fake runtime's script, the runtime library, whether the set file exists, the
// expected exit code, the stdout lines and a stderr substring. Exit codes: 0 when every item ran,
// 1 when an item failed, 2 when nothing ran. An empty err column checks nothing, since every
// string contains the empty string.
void TestRunSet::run_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("setExists");
    QTest::addColumn<int>("exitCode");
    // "#n" for item n's log line, "#n-" for the line of an item whose report did not run
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err"); // a text that stderr must contain

    QTest::newRow("all succeed") << QByteArray() << kFake << true << 0
                                 << QStringList{u"#1"_s, u"#2"_s, u"#3"_s} << QString();
    // The failing item still prints its normal line, followed by the "!!" message with the
    // scripted text, and item 3 still runs afterwards.
    QTest::newRow("one fails") << QByteArray("R2|fail|R|Division by zero\n") << kFake << true << 1
                               << QStringList{u"#1"_s, u"#2"_s,
                                              u"!! Report could not complete: Division by zero"_s,
                                              u"#3"_s}
                               << QString();
    // Item 3's report is never selected, so its line has empty data-source and parameter fields,
    // and the message follows it.
    QTest::newRow("report cannot be selected")
        << QByteArray("R3|noselect|N|No report R3 in /lib/demo.toml\n") << kFake << true << 1
        << QStringList{u"#1"_s, u"#2"_s, u"#3-"_s, u"!! No report R3 in /lib/demo.toml"_s}
        << QString();
    QTest::newRow("runtime missing") << QByteArray() << u"/nonexistent/libttrpt.so"_s << true << 2
                                     << QStringList() << u"Unable to access T&T Runtime files."_s;
    QTest::newRow("runtime lacks a routine")
        << QByteArray() << kIncomplete << true << 2 << QStringList() << u"endReport"_s;
    QTest::newRow("set missing") << QByteArray() << kFake << false << 2 << QStringList()
                                 << u"File not found."_s;
}

void TestRunSet::run()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, runtime);
    QFETCH(bool, setExists);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(QString, err);

    QTemporaryDir dir;
    const QString set = dir.filePath(u"Daily.run.ovs"_s);
    const QString log = dir.filePath(u"Daily.log"_s);
    // Without the file, the runner must stop with "File not found." and exit 2.
    if (setExists) {
        QFile file(set);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(setFile(3));
    }
    // The script file is always written, even empty. In the "all succeed" row an empty script
    // makes every report succeed.
    QFile scriptFile(dir.filePath(u"script.txt"_s));
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script);
    scriptFile.close();

    const Result result = runner(dir, runtime, set);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    // Comparing the sizes first lets the loop index both lists without going out of range.
    QCOMPARE(result.out.size(), out.size());
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i).startsWith(u'#')) {
            const bool ran = !out.at(i).endsWith(u'-');
            // Only one character after "#" is taken, so these markers work for items 1 to 9. The
            // three-item set stays within that.
            QString pattern = kLine.arg(out.at(i).mid(1, 1));
            // For an item that did not run, "Item 3 // FakeDB // Q= // Parameters: Region=West"
            // becomes "Item 3 //  // Q= // Parameters: ", with no data source and no parameter
            // values.
            if (!ran)
                pattern.replace(u"FakeDB // Q= // Parameters: Region=West"_s,
                                u" // Q= // Parameters: "_s);
            const QRegularExpression line(pattern);
            QVERIFY2(line.match(result.out.at(i)).hasMatch(), qPrintable(result.out.at(i)));
        } else {
            QCOMPARE(result.out.at(i), out.at(i));
        }
    }
    // Exit 2 means nothing ran, and the runner must not create the log.
    if (exitCode == 2) {
        QVERIFY(!QFile::exists(log));
        return;
    }
    // The log holds the same record as the program writes: an empty line, "Set=" and the
    // lines printed, each with CR LF.
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    // The log did not exist before, so it must equal one whole record. For "all succeed" that is
    // CR LF, "Set=" and the path, CR LF, then the three item lines joined by CR LF, and a final CR
    // LF.
    const QString expected =
        u"\r\nSet="_s + set + u"\r\n"_s + result.out.join(u"\r\n"_s) + u"\r\n"_s;
    QCOMPARE(QString::fromUtf8(logFile.readAll()), expected);
}

// --json: one object per item as it ends and a summary, for monitoring; to a file beside
// the item lines, or to stdout instead of them.
void TestRunSet::jsonResults()
{
    QTemporaryDir dir;
    const QString set = dir.filePath(u"Night.ovs"_s);
    {
        QFile file(set);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(setFile(2));
        QFile script(dir.filePath(u"script.txt"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("R2|fail|R|Division by zero\n");
    }
    // Parses newline-separated JSON, one object per non-empty line. A line that is not valid JSON
    // still counts, as an empty object.
    auto objects = [](const QByteArray &text) {
        QList<QJsonObject> list;
        for (const QByteArray &line : text.split('\n'))
            if (!line.isEmpty())
                list.append(QJsonDocument::fromJson(line).object());
        return list;
    };

    const QString jsonFile = dir.filePath(u"results.json"_s);
    Result result = runner(dir, kFake, set, {u"--json"_s, jsonFile});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out.size(), 3); // the item lines as without --json
    QFile file(jsonFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QJsonObject> lines = objects(file.readAll());
    // Two item objects plus the summary object.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).value(u"index"_s).toInt(), 1);
    QCOMPARE(lines.at(0).value(u"description"_s).toString(), u"Item 1"_s);
    QCOMPARE(lines.at(0).value(u"report"_s).toString(), u"R1"_s);
    QCOMPARE(lines.at(0).value(u"destination"_s).toString(), u"C"_s);
    QVERIFY(lines.at(0).value(u"ok"_s).toBool());
    // A successful item carries an empty errorCode rather than omitting the check.
    QCOMPARE(lines.at(0).value(u"errorCode"_s).toString(), QString());
    QVERIFY(
        QDateTime::fromString(lines.at(0).value(u"started"_s).toString(), Qt::ISODate).isValid());
    QVERIFY(!lines.at(1).value(u"ok"_s).toBool());
    QCOMPARE(lines.at(1).value(u"errorCode"_s).toString(), u"R"_s);
    QCOMPARE(lines.at(1).value(u"errorText"_s).toString(),
             u"Report could not complete: Division by zero"_s);
    const QJsonObject summary = lines.at(2).value(u"summary"_s).toObject();
    // The failed item still counts as run, so run equals items (2); exitStatus repeats the process
    // exit code.
    QCOMPARE(summary.value(u"items"_s).toInt(), 2);
    QCOMPARE(summary.value(u"run"_s).toInt(), 2);
    QVERIFY(summary.value(u"failed"_s).toBool());
    QVERIFY(summary.value(u"logWritten"_s).toBool());
    QCOMPARE(summary.value(u"exitStatus"_s).toInt(), 1);
    QCOMPARE(summary.value(u"set"_s).toString(), set);

    // "-": the objects alone on stdout.
    result = runner(dir, kFake, set, {u"--json"_s, u"-"_s});
    QCOMPARE(result.exitCode, 1);
    // With "-", stdout carries only JSON, so the item lines must not appear. The lines are joined
    // back with newlines to reuse the parser.
    QCOMPARE(objects(result.out.join(u'\n').toUtf8()).size(), 3);
    for (const QString &line : result.out)
        QVERIFY2(line.startsWith(u'{'), qPrintable(line));

    // A results file that cannot be written: nothing runs.
    result = runner(dir, kFake, set, {u"--json"_s, dir.filePath(u"no/such/folder/r.json"_s)});
    // The unwritable results path is refused with exit 2 before any item runs.
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.contains(u"cannot write"_s));
}

// --mail-to: after the run one message with the record as its text and the outputs of the
// items that ran well attached, through a real SMTP server on 127.0.0.1.
void TestRunSet::mailAfterTheRun()
{
    QProcess sink;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"mail"_s));
    // The helper script gets the mail directory. Its first stdout line is the port it listens on,
    // and it stores each message as msg-N.json.
    sink.start(u"/usr/bin/python3"_s, {QStringLiteral(SMTPSINK), dir.filePath(u"mail"_s)});
    if (!sink.waitForReadyRead(10000)) {
        const QString why = QString::fromUtf8(sink.readAllStandardError());
        // A skip happens only when stderr names the missing Python module and ORVANTA_REQUIRE_SMTP
        // is not set. Any other start failure fails the test.
        if (why.contains(u"aiosmtpd"_s) && !qEnvironmentVariableIsSet("ORVANTA_REQUIRE_SMTP"))
            QSKIP("python3-aiosmtpd is not installed: the mail test needs a local SMTP server");
        QFAIL(qPrintable(u"the SMTP server did not start: "_s + why));
    }
    const int port = sink.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    // On every exit path after this point, it closes the server's stdin and waits up to 5 s for it
    // to end.
    const auto stopSink = qScopeGuard([&] {
        sink.closeWriteChannel();
        sink.waitForFinished(5000);
    });

    // Two items that write files (the scripted runtime writes nothing: the files are there
    // already), the second fails and is not attached.
    const QString set = dir.filePath(u"Night.ovs"_s);
    static const char binaryBytes[] = "CSV,\x00\xff\r\nbytes"; // a zero byte inside
    // sizeof minus 1 drops the literal's final NUL but keeps the embedded zero byte, which a
    // C-string constructor would cut off at.
    const QByteArray binary(binaryBytes, sizeof binaryBytes - 1);
    {
        QFile first(dir.filePath(u"first.csv"_s));
        QVERIFY(first.open(QIODevice::WriteOnly));
        first.write(binary);
        QFile second(dir.filePath(u"second.csv"_s));
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.write("not to be sent");
        QByteArray text = setFile(2);
        // Adds an RI_OUTFILE line after each item's description: item 1 writes first.csv and item
        // 2 writes second.csv.
        for (const char *n : {"1", "2"}) {
            const QByteArray description = QByteArray("Description::Item ") + n + "\r\n";
            const QByteArray file =
                dir.filePath(QString::fromLatin1(n) == u"1"_s ? u"first.csv"_s : u"second.csv"_s)
                    .toUtf8();
            text.replace(description, QByteArray(description + "RI_OUTFILE::" + file + "\r\n"));
        }
        QFile file(set);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QFile script(dir.filePath(u"script.txt"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("R2|fail|R|Division by zero\n");
    }
    // Writes the Mail group into the ini the runner reads through XDG_CONFIG_HOME. It is called
    // again later with port 1 to point at a port with no server.
    auto writeMailSettings = [&](int toPort) {
        QSettings store(dir.filePath(u"config/OrvantaS32.ini"_s), QSettings::IniFormat);
        store.beginGroup(u"Mail"_s);
        store.setValue(u"Server"_s, u"127.0.0.1"_s);
        store.setValue(u"Port"_s, toPort);
        store.setValue(u"Sender"_s, u"reports@example.org"_s);
        store.setValue(u"TLS"_s, u"none"_s);
        store.endGroup();
    };
    writeMailSettings(port);

    // A comma-and-space separated list must become two recipients.
    Result result =
        runner(dir, kFake, set, {u"--mail-to"_s, u"boss@example.org, team@example.org"_s});
    QCOMPARE(result.exitCode, 1); // item 2 failed; the mail went out
    QVERIFY2(!result.err.contains(u"could not be sent"_s), qPrintable(result.err));
    QFile received(dir.filePath(u"mail/msg-1.json"_s));
    // QTRY_VERIFY polls for a while, since the server may write the file after the runner has
    // already exited.
    QTRY_VERIFY(received.exists());
    QTRY_VERIFY(received.size() > 0);
    QVERIFY(received.open(QIODevice::ReadOnly));
    const QJsonObject mail = QJsonDocument::fromJson(received.readAll()).object();
    QCOMPARE(mail.value(u"from"_s).toString(), u"reports@example.org"_s);
    QCOMPARE(mail.value(u"to"_s).toArray().size(), 2);
    QCOMPARE(mail.value(u"to"_s).toArray().at(1).toString(), u"team@example.org"_s);
    QCOMPARE(mail.value(u"subject"_s).toString(),
             u"Orvanta: Night.ovs had errors (2 of 2 reports)"_s);
    const QString body = mail.value(u"body"_s).toString();
    QVERIFY2(body.startsWith(u"Set="_s + set), qPrintable(body));
    QVERIFY(body.contains(u"!! Report could not complete: Division by zero"_s));
    const QJsonObject attachments = mail.value(u"attachments"_s).toObject();
    // Only item 1's file is attached, because item 2 failed. It arrives as base64 and must decode
    // to the exact bytes, zero byte included.
    QCOMPARE(attachments.keys(), QStringList{u"first.csv"_s});
    QCOMPARE(QByteArray::fromBase64(attachments.value(u"first.csv"_s).toString().toLatin1()),
             binary);

    // Only on failure: a run without failures sends nothing.
    QFile::remove(dir.filePath(u"script.txt"_s));
    result = runner(dir, kFake, set,
                    {u"--mail-to"_s, u"boss@example.org"_s, u"--mail-on"_s, u"failure"_s});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!QFile::exists(dir.filePath(u"mail/msg-2.json"_s)));

    // A recipient that would add a header: refused before anything runs.
    const QString logBefore = QString::fromUtf8([&] {
        QFile log(dir.filePath(u"Night.log"_s));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }());
    // A recipient containing CR LF is refused with exit 2 before the run, so it adds no log
    // record.
    result = runner(dir, kFake, set, {u"--mail-to"_s, u"a@example.org\r\nBcc: x@evil.org"_s});
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.contains(u"Not a mail address"_s));

    // No server: the run and its log stand, the runner says why and ends with 1.
    writeMailSettings(1);
    // Both items succeed here, so the exit code 1 comes only from the failed send.
    result = runner(dir, kFake, set, {u"--mail-to"_s, u"boss@example.org"_s});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(u"could not be sent through 127.0.0.1:1"_s),
             qPrintable(result.err));
    QFile log(dir.filePath(u"Night.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()).count(u"Set="_s), logBefore.count(u"Set="_s) + 1);
    QVERIFY(QFile::exists(dir.filePath(u"first.csv"_s)));

    // The password goes in through stdin and is stored scrambled, never as typed. No session
    // bus: the secret store of the machine running the tests stays out of it.
    QProcess store;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
    store.setProcessEnvironment(env);
    store.start(kRunner, {u"--set-mail-password"_s});
    // The password line holds a non-ASCII byte sequence, a space and "::", and ends in a newline.
    store.write("p\xc3\xa4ss word::1\n");
    store.closeWriteChannel();
    QVERIFY(store.waitForFinished(30000));
    QCOMPARE(store.exitCode(), 0);
    QFile ini(dir.filePath(u"config/OrvantaS32.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    QVERIFY(settings.contains("Password2="));
    // A Password2 key must exist, and the typed text must not appear in the file.
    QVERIFY(!settings.contains("ss word"));
}

void TestRunSet::purgesWithoutAsking()
{
    QTemporaryDir dir;
    {
        // The QSettings destructor at the end of this block writes the file before the runner
        // reads it.
        QSettings store(dir.filePath(u"config/OrvantaS32.ini"_s), QSettings::IniFormat);
        store.beginGroup(u"File Settings"_s);
        store.setValue(u"AutoPurgeLog"_s, u"1"_s);
        store.setValue(u"AutoPurgeLimit"_s, u"1000"_s);
        store.setValue(u"AutoPurgeDownTo"_s, u"300"_s);
    }
    const QString set = dir.filePath(u"Weekly.ovs"_s);
    QFile file(set);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(setFile(1));
    file.close();
    QFile log(dir.filePath(u"Weekly.log"_s));
    QVERIFY(log.open(QIODevice::WriteOnly));
    for (int i = 0; i < 100; ++i)
        log.write("old line " + QByteArray::number(i) + "\r\n");
    log.close();

    const Result result = runner(dir, kFake, set);
    QCOMPARE(result.exitCode, 0);
    // Purging must happen without any "Purge" prompt or message, since the runner has nobody to
    // ask.
    QVERIFY2(!result.err.contains(u"Purge"_s), qPrintable(result.err));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    QVERIFY(!content.contains("old line 50\r\n"));
    // The newest old line must survive, directly followed by the new record.
    QVERIFY(content.contains("old line 99\r\n\r\nSet="));
    // About 300 bytes of kept old lines plus one short record must stay under 500 bytes.
    QVERIFY(content.size() < 300 + 200);
}

// A runner without liborvanta-mail.so beside it (nor in ../lib/orvanta/) cannot mail: it
// says so before anything runs, while a run without --mail-to does not need the module.
void TestRunSet::mailModuleMissing()
{
    QTemporaryDir dir;
    const QString runner = dir.filePath(u"orvanta-run"_s);
    // The copy sits in the temporary directory, with no mail module beside it or in
    // ../lib/orvanta/.
    QVERIFY(QFile::copy(kRunner, runner));
    const QString set = dir.filePath(u"Night.ovs"_s);
    {
        QFile file(set);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(setFile(1));
        // Mail server and sender are configured, so the refusal can only come from the missing
        // module.
        QSettings store(dir.filePath(u"config/OrvantaS32.ini"_s), QSettings::IniFormat);
        store.setValue(u"Mail/Server"_s, u"127.0.0.1"_s);
        store.setValue(u"Mail/Sender"_s, u"reports@example.org"_s);
    }
    QFile script(dir.filePath(u"script.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // An empty script makes the single item succeed in the run without mail.
    script.close();
    struct Case
    {
        QStringList options;
        int exitCode;
        QString err;
    };
    // First case: with --mail-to the runner exits 2 and names the module. Second case: without
    // options it exits 0, and its empty err string matches any stderr.
    const QList<Case> cases{{{u"--mail-to"_s, u"boss@example.org"_s},
                             2,
                             u"orvanta-run: Mail cannot be sent: liborvanta-mail.so"_s},
                            {{}, 0, QString()}};
    for (const Case &c : cases) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ORVANTA_RUNTIME"_s, kFake);
        env.insert(u"FAKETTRPT_SCRIPT"_s, dir.filePath(u"script.txt"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        env.insert(u"HOME"_s, dir.path());
        process.setProcessEnvironment(env);
        // This runs the copied binary, not kRunner.
        process.start(runner, QStringList{set} + c.options);
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), c.exitCode);
        QVERIFY2(err.contains(c.err), qPrintable(err));
    }
    // Refused before the run: the log has one record, of the run without mail.
    QFile log(dir.filePath(u"Night.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Only the second case wrote a record, since the first was refused before running.
    QCOMPARE(QString::fromUtf8(log.readAll()).count(u"Set="_s), 1);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestRunSet)
#include "tst_runset.moc"
