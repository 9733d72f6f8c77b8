// orvanta-run --show and --convert, end to end through the built executable.
#include "appsettings.h"
#include "legacyset.h"
#include "prompter.h"
#include "reportset.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

using namespace orv;
using namespace Qt::StringLiterals;

namespace {

// Result of one run of orvanta-run. exitCode stays -1 if the process does not finish within the
// timeout or does not exit normally. In the timeout case out and err also stay empty.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the built executable and waits up to 30 seconds. Output is read only after the process
// has finished. On timeout the default Run comes back; on a crash exitCode is -1 but stdout and
// stderr are still collected.
Run runTool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(ORVANTA_BINDIR "/orvanta-run"), arguments);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Answers every question with its default, so a ReportSet can be built and saved inside the test
// process without any dialog.
class SilentPrompter final : public Prompter
{
public:
    PromptAnswer ask(const Prompt &prompt) override { return prompt.defaultAnswer; }
    // Every set file event is a message with only an OK button.
    PromptAnswer tell(const SetFileEvent &) override { return PromptAnswer::Ok; }
    // So is every log event: the purge question is never asked here.
    PromptAnswer tell(const LogEvent &) override { return PromptAnswer::Ok; }
};

// Truncate replaces any file left by an earlier data row. A failed write ends the whole test
// process through qFatal instead of failing a single check.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}

} // namespace

class TestOrvantaRun final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showPrintsTheSetAsJson();
    void showHidesThePassword();
    void showFailures_data();
    void showFailures();
    void convertWritesTheCurrentFormat();
    void convertFailures();
    void help();

private:
    // One temporary folder shared by every test function, so fixed names such as bad.ovs are
    // reused from row to row.
    QTemporaryDir m_dir;
};

void TestOrvantaRun::showPrintsTheSetAsJson()
{
    const Run r = runTool({u"--show"_s, QStringLiteral(ORVANTA_TESTDATA "/model/example.ovs")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    QJsonParseError error{};
    const QJsonObject set = QJsonDocument::fromJson(r.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(set.value(u"DisplayInstructions"_s).toString(), u"N"_s);
    QCOMPARE(set.value(u"ItemCount"_s).toInt(), 1);
    const QJsonObject item = set.value(u"Items"_s).toArray().at(0).toObject();
    QCOMPARE(item.value(u"RI_REPORT"_s).toString(), u"Monthly Totals"_s);
    QCOMPARE(item.value(u"RI_PRINTER"_s).toString(), u"P"_s);
    // These fields must come out as JSON numbers, not strings.
    QVERIFY(item.value(u"RI_BEGPAGE"_s).isDouble());
    QVERIFY(item.value(u"RI_DISPERR"_s).isDouble());
    QCOMPARE(item.value(u"Password"_s).toString(), QString());
    const QJsonArray joins = item.value(u"Join"_s).toArray();
    const QJsonArray parameters = item.value(u"Parameter"_s).toArray();
    QCOMPARE(joins.size(), 8);
    QCOMPARE(parameters.size(), 10);
    QCOMPARE(parameters.at(0).toObject().value(u"name"_s).toString(), u"Region"_s);
    QCOMPARE(parameters.at(0).toObject().value(u"value"_s).toString(), u"West"_s);
    // Parameters keep their slots: the second one is listed with an empty name, and blank entries
    // count towards the 10.
    QCOMPARE(parameters.at(1).toObject().value(u"name"_s).toString(), QString());
}

void TestOrvantaRun::showHidesThePassword()
{
    // The set with a password is built and saved through ReportSet in this process, then shown by
    // the separate executable.
    const QString path = m_dir.filePath(u"secret.ovs"_s);
    {
        AppSettings settings;
        SilentPrompter prompter;
        ReportSet set(settings, prompter);
        QVERIFY(set.NewItem());
        set.item(0).RI_REPORT = u"R"_s;
        set.item(0).Password = u"Tr0ub4dor"_s;
        QVERIFY(set.SaveSet(path));
    }
    const Run r = runTool({u"--show"_s, path});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject item =
        QJsonDocument::fromJson(r.out).object().value(u"Items"_s).toArray().at(0).toObject();
    // --show masks the password as three asterisks. The raw stdout is then searched so the real
    // text cannot appear anywhere else in the JSON.
    QCOMPARE(item.value(u"Password"_s).toString(), u"***"_s);
    QVERIFY(!r.out.contains("Tr0ub4dor"));
}

void TestOrvantaRun::showFailures_data()
{
    // QByteArray() is null and means no file is written. QByteArray("") is non-null but empty, so
    // an empty file is written. The "missing" and "empty" rows differ only in this.
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("missing") << QByteArray() << QByteArray("File not found.");
    QTest::newRow("empty") << QByteArray("") << QByteArray("Error opening file.");
    QTest::newRow("unrecognised") << QByteArray("hello\r\n")
                                  << QByteArray("Unrecognized file format.");
    QTest::newRow("broken") << QByteArray(
                                   "FileVersion::Version 1.1 SQL\r\nRI_REPORT::R\r\nRI_QUERY::\r\n")
                            << QByteArray("Error opening file.");
    // Items are written as they are read: a fault after good items must still leave
    // stdout empty.
    QTest::newRow("broken after items")
        << QByteArray("FileVersion::Version 1.1 SQL\r\nRI_REPORT::A\r\nRI_REPORT::B\r\n"
                      "RI_REPORT::C\r\nRI_BEGPAGE::two\r\n")
        << QByteArray("Error opening file.");
    // 32768 items is one more than the limit. The 0xff byte after SetEnd is not UTF-8, yet the
    // expected message is the item limit.
    QTest::newRow("not UTF-8 past SetEnd, too many items")
        << QByteArray("FileVersion::Version 1.1 SQL\r\n") +
               QByteArray("RI_REPORT::R\r\n").repeated(32768) + "SetEnd\r\n\xff"
        << QByteArray("at most 32767 items");
}

void TestOrvantaRun::showFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, message);
    const QString path = m_dir.filePath(u"bad.ovs"_s);
    // Removed first so that the previous row's file cannot stand in for the "missing" row.
    QFile::remove(path);
    if (!content.isNull())
        writeBytes(path, content);
    const Run r = runTool({u"--show"_s, path});
    QCOMPARE(r.exitCode, 2);
    // Every failure must leave stdout empty, even when good items were read before the fault.
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.contains(message), r.err.constData());
}

void TestOrvantaRun::convertWritesTheCurrentFormat()
{
    // Two slots of kLegacySlot bytes filled with spaces. The first starts with the version text.
    // The second is one item whose fields sit at fixed offsets: report name at 100, description at
    // 210.
    QByteArray legacy(2 * kLegacySlot, ' ');
    std::memcpy(legacy.data(), "Version 1.0", 11);
    std::memcpy(legacy.data() + kLegacySlot + 100, "Old Report", 10);
    std::memcpy(legacy.data() + kLegacySlot + 210, "From the old days", 17);
    // The numbers (destination, pages, copies, then filter usage and yes/no flags) are 0.
    std::memset(legacy.data() + kLegacySlot + 471, 0, 501 - 471);
    // Bytes 755 to 760 are zeroed, then byte 755 becomes 'S', which comes out as RI_QUERY::S. Byte
    // 473 becomes 'P', which comes out as RI_PRINTER::P, while the zeroed pages give RI_BEGPAGE::0
    // and RI_ENDPAGE::0.
    std::memset(legacy.data() + kLegacySlot + 755, 0, 761 - 755);
    legacy[kLegacySlot + 473] = 'P';
    legacy[kLegacySlot + 755] = 'S';
    const QString in = m_dir.filePath(u"old.ovs"_s);
    const QString out = m_dir.filePath(u"new.ovs"_s);
    writeBytes(in, legacy);

    const Run r = runTool({u"--convert"_s, in, out});
    QCOMPARE(r.exitCode, 0);
    // The old format is only reported on stderr; the conversion still exits with status 0.
    QVERIFY(r.err.contains("  is in Orvanta 1.0 format."));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    QVERIFY(written.startsWith("FileVersion::Version 1.1 SQL\r\n"));
    QVERIFY(written.contains("\r\nRI_REPORT::Old Report\r\nDescription::From the old days\r\n"));
    QVERIFY(written.endsWith("\r\nSetEnd"));
    QVERIFY(
        written.contains("\r\nRI_PRINTER::P\r\nRI_BEGPAGE::0\r\nRI_ENDPAGE::0\r\nRI_QUERY::S\r\n"));

    // The converted file is read back with --show to prove it parses as exactly one item.
    const Run shown = runTool({u"--show"_s, out});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(shown.out).object().value(u"ItemCount"_s).toInt(), 1);
}

void TestOrvantaRun::convertFailures()
{
    // A missing input gives status 2 and must not create the output file.
    const Run missing =
        runTool({u"--convert"_s, m_dir.filePath(u"none.ovs"_s), m_dir.filePath(u"x.ovs"_s)});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(missing.err.contains("File not found."));
    QVERIFY(!QFile::exists(m_dir.filePath(u"x.ovs"_s)));

    // The output folder does not exist, so conversion fails with status 2 and the message names
    // that folder.
    const Run unwritable =
        runTool({u"--convert"_s, QStringLiteral(ORVANTA_TESTDATA "/model/example.ovs"),
                 m_dir.filePath(u"no/folder/x.ovs"_s)});
    QCOMPARE(unwritable.exitCode, 2);
    QVERIFY2(
        unwritable.err.contains(
            (u"The folder "_s + m_dir.filePath(u"no/folder"_s) + u" does not exist."_s).toUtf8()),
        unwritable.err.constData());

    // --convert with a single argument is a usage error with status 2.
    QCOMPARE(runTool({u"--convert"_s, u"only-one"_s}).exitCode, 2);
}

void TestOrvantaRun::help()
{
    const Run r = runTool({u"--help"_s});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("--show FILE"));
    QVERIFY(r.out.contains("--convert IN OUT"));
    QVERIFY(r.out.contains("{group}") && r.out.contains("burst_mail"));
}

QTEST_GUILESS_MAIN(TestOrvantaRun)
#include "tst_orvantarun.moc"
