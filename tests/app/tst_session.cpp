#include "recordingprompter.h"
#include "recordingruntime.h"
#include "runtimeaccess.h"
#include "session.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;

class TestSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startWithoutARuntime();
    void startAndEnd();
    void commandLine_data();
    void commandLine();
};

void TestSession::startWithoutARuntime()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("OrvantaS32.ini"));
    {
        QSettings seed(file, QSettings::IniFormat);
        seed.setValue(QStringLiteral("File Settings/Report Set Path"), QStringLiteral("/srv/sets"));
        seed.setValue(QStringLiteral("Recently Opened/1"), QStringLiteral("/srv/sets/a.ovs"));
    }
    QSettings store(file, QSettings::IniFormat);
    RecordingPrompter prompter;
    Session session(store, prompter);
    bool asked = false;
    const bool started = session.start([&] {
        asked = true;
        return std::unique_ptr<RuntimeApi>();
    });
    QVERIFY(asked);
    QVERIFY(!started);
    QCOMPARE(prompter.prompts.size(), 1);
    const Prompt &shown = prompter.prompts.constFirst();
    QCOMPARE(shown.icon, PromptIcon::Critical);
    QCOMPARE(shown.buttons, PromptButtons::Ok);
    QCOMPARE(shown.title, QStringLiteral("Orvanta"));
    QCOMPARE(shown.text, QStringLiteral("Unable to access T&T Runtime files.\r\n\r\n"
                                        "To use Orvanta, you must either install \r\n"
                                        "The T&T runtime utilities, or copy the specific \r\n"
                                        "files needed. See the T&T documentation on\r\n"
                                        "distributing reports for a list of these files. \r\n\r\n"
                                        "Exiting Orvanta."));
    QVERIFY(!session.access());

    // The settings were written, every key, the stored ones kept.
    QSettings written(file, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("File Settings/Report Set Path")).toString(),
             QStringLiteral("/srv/sets"));
    QVERIFY(written.contains(QStringLiteral("File Settings/Log Viewer")));
    QVERIFY(written.contains(QStringLiteral("File Settings/AutoPurgeLimit")));
    QCOMPARE(written.value(QStringLiteral("Display/WindowState")).toString(), QStringLiteral("0"));
    QCOMPARE(written.value(QStringLiteral("Recently Opened/1")).toString(),
             QStringLiteral("/srv/sets/a.ovs"));
}

void TestSession::startAndEnd()
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    RecordingPrompter prompter;
    Session session(store, prompter);
    auto *runtime = new RecordingRuntime;
    QVERIFY(session.start([runtime] { return std::unique_ptr<RuntimeApi>(runtime); }));
    QCOMPARE(runtime->count("initRuntimeInstance"), 1);
    QVERIFY(session.access());
    QCOMPARE(session.set.capacity(), 6);
    QVERIFY(!session.set.Changed);

    // A report left selected is ended before the runtime instance.
    QString library, report = QStringLiteral("R");
    session.access()->SelectRuntimeReport(library, report, {}, {}, {});
    const std::int32_t handle = session.access()->CurrentReportHandle();
    QVERIFY(handle != 0);
    session.SaveSettingsAndEnd(2);
    QCOMPARE(store.value(QStringLiteral("Display/WindowState")).toString(), QStringLiteral("2"));
    const QList<QByteArray> names = runtime->names();
    QCOMPARE(names.mid(names.size() - 2),
             QList<QByteArray>(
                 {QByteArrayLiteral("endReport"), QByteArrayLiteral("endRuntimeInstance")}));
    QCOMPARE(runtime->args("endReport", runtime->count("endReport") - 1).value(0),
             QByteArray::number(handle));
    QVERIFY(prompter.prompts.isEmpty());
}

void TestSession::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("one") << QStringList{QStringLiteral("/srv/a.ovs")}
                         << QStringLiteral("/srv/a.ovs");
    QTest::newRow("split at blanks")
        << QStringList{QStringLiteral("/srv/My"), QStringLiteral("Sets/a.ovs")}
        << QStringLiteral("/srv/My Sets/a.ovs");
    QTest::newRow("quotes stay") << QStringList{QStringLiteral("\"/srv/a.ovs\"")}
                                 << QStringLiteral("\"/srv/a.ovs\"");
}

void TestSession::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QCOMPARE(commandLinePath(arguments), path);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
