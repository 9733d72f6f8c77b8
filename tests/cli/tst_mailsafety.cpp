// What the runner's mail sends and keeps: header lines that stay within their limits,
// attachment names that cannot break the message, a sender that cannot add SMTP commands,
// and a password that is neither echoed nor left readable to others. The messages go to a
// real SMTP server on 127.0.0.1 (python3-aiosmtpd, tests/runtime/smtpsink.py).
#include "mailmodule.h"
#include "setformat.h"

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
#include <dlfcn.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kMailModule = QStringLiteral(ORVANTA_BINDIR "/liborvanta-mail.so");
const QString kFake = QStringLiteral(FAKETTRPT_DIR "/libfakettrpt.so");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

mode_t fileMode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The runner's environment: settings in the test's folder, and no session bus, so that no
// secret store of the machine running the tests is touched.
QProcessEnvironment runnerEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, kFake);
    env.insert(u"FAKETTRPT_SCRIPT"_s, dir.filePath(u"script.txt"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
    env.remove(u"DISPLAY"_s);
    return env;
}

} // namespace

class TestMailSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void messageStaysWellFormed();
    void senderCannotAddCommands_data();
    void senderCannotAddCommands();
    void passwordFileIsPrivate();
    void passwordIsNotEchoed();

private:
    QJsonObject received(int number);
    QProcess m_sink;
    QTemporaryDir m_mailDir;
    int m_port = 0;
    int m_messages = 0;
    orv::cli::MailSender *m_sender = nullptr;
};

void TestMailSafety::initTestCase()
{
    m_sink.start(u"/usr/bin/python3"_s, {QStringLiteral(SMTPSINK), m_mailDir.path()});
    if (!m_sink.waitForReadyRead(10000)) {
        const QString why = QString::fromUtf8(m_sink.readAllStandardError());
        if (why.contains(u"aiosmtpd"_s) && !qEnvironmentVariableIsSet("ORVANTA_REQUIRE_SMTP"))
            QSKIP("python3-aiosmtpd is not installed: the mail tests need a local SMTP server");
        QFAIL(qPrintable(u"the SMTP server did not start: "_s + why));
    }
    m_port = m_sink.readLine().trimmed().toInt();
    QVERIFY(m_port > 0);
    void *module = dlopen(QFile::encodeName(kMailModule).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(module, dlerror());
    const auto entry =
        reinterpret_cast<orv::cli::MailModuleEntry>(dlsym(module, orv::cli::kMailModuleEntry));
    QVERIFY(entry);
    m_sender = entry(orv::cli::kMailModuleVersion);
    QVERIFY(m_sender);
}

void TestMailSafety::cleanupTestCase()
{
    m_sink.closeWriteChannel();
    m_sink.waitForFinished(5000);
}

void TestMailSafety::init()
{
    m_messages = int(QDir(m_mailDir.path()).entryList({u"msg-*.json"_s}, QDir::Files).size());
}

QJsonObject TestMailSafety::received(int number)
{
    const QString path = m_mailDir.filePath(u"msg-%1.json"_s.arg(number));
    QFile file(path);
    // The sink writes the file after it answered the client.
    if (!QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 10000))
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Many recipients and attachment names with CR, quotes and non-ASCII letters: every header
// line within 998 characters, nothing but 7-bit text and CR LF line ends, every name read
// back as it was.
void TestMailSafety::messageStaysWellFormed()
{
    QTemporaryDir dir;
    orv::cli::MailSettings settings;
    settings.server = u"127.0.0.1"_s;
    settings.port = m_port;
    settings.sender = u"reports@example.org"_s;
    settings.tls = u"none"_s;
    orv::cli::MailMessage message;
    for (int i = 0; i < 40; ++i)
        message.to.append(u"department.head.%1@branch-office.example.org"_s.arg(i));
    message.subject = u"Orvanta: Nächtlicher Bericht für die Abteilung Rechnungswesen und "
                      u"Controlling.ovs ran (3 of 3 reports)"_s;
    message.body = u"Set=/reports/nightly.ovs\r\n"_s;
    const QStringList names = {u"plain.csv"_s, u"Résumé €.csv"_s, u"line\rbreak.csv"_s,
                               u"quote\"d \\ name.csv"_s,
                               u"Übersicht der Umsätze nach Regionen und Monaten für das "
                               u"Geschäftsjahr.csv"_s};
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, "bytes of " + name.toUtf8()));
        message.attachments.append(path);
    }

    const QString error = m_sender->send(settings, message);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonObject mail = received(m_messages + 1);
    QCOMPARE(mail.value(u"to"_s).toArray().size(), 40);
    const QString headerTo = mail.value(u"headerTo"_s).toString();
    for (const QString &to : std::as_const(message.to))
        QVERIFY2(headerTo.contains(to), qPrintable(to));
    QCOMPARE(mail.value(u"subject"_s).toString(), message.subject);
    const QJsonObject attachments = mail.value(u"attachments"_s).toObject();
    for (const QString &name : names) {
        QVERIFY2(attachments.contains(name), qPrintable(attachments.keys().join(u" | "_s)));
        QCOMPARE(QByteArray::fromBase64(attachments.value(name).toString().toLatin1()),
                 "bytes of " + name.toUtf8());
    }

    const QByteArray raw = mail.value(u"raw"_s).toString().toLatin1();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QVERIFY2(uchar(raw.at(i)) < 0x80, qPrintable(u"8-bit byte at %1"_s.arg(i)));
        if (raw.at(i) == '\r')
            QVERIFY2(i + 1 < raw.size() && raw.at(i + 1) == '\n',
                     qPrintable(u"a CR alone at %1"_s.arg(i)));
    }
    for (const QByteArray &line : raw.split('\n'))
        QVERIFY2(line.size() <= 998 + 1, line.left(80).constData());
    // The address list is folded, not one line.
    const qsizetype to = raw.indexOf("\nTo:");
    QVERIFY(to >= 0);
    QVERIFY(raw.indexOf('\n', to + 1) - to < 100);
}

void TestMailSafety::senderCannotAddCommands_data()
{
    QTest::addColumn<QString>("sender");
    QTest::newRow("SMTP command") << u"reports@example.org>\r\nRCPT TO:<spy@example.org"_s;
    QTest::newRow("header line") << u"reports@example.org\r\nBcc: spy@example.org"_s;
    QTest::newRow("angle bracket") << u"reports@example.org> SIZE=1"_s;
    QTest::newRow("display name") << u"Reports <reports@example.org>"_s;
}

// Refused by the runner before the run (status 2, nothing sent, no log record), and by
// the mail module itself.
void TestMailSafety::senderCannotAddCommands()
{
    QFETCH(QString, sender);
    QTemporaryDir dir;
    const QString set = dir.filePath(u"Night.ovs"_s);
    QVERIFY(writeFile(set, "FileVersion::Version 1.1 SQL\r\nRI_REPORT::R1\r\n"
                           "RI_LIBRARY::/lib/demo.toml\r\nRI_PRINTER::C\r\nRI_QUERY::S\r\n"
                           "SetEnd"));
    {
        QSettings store(dir.filePath(u"config/OrvantaS32.ini"_s), QSettings::IniFormat);
        store.setValue(u"Mail/Server"_s, u"127.0.0.1"_s);
        store.setValue(u"Mail/Port"_s, m_port);
        store.setValue(u"Mail/Sender"_s, sender);
        store.setValue(u"Mail/TLS"_s, u"none"_s);
    }
    QProcess runner;
    runner.setProcessEnvironment(runnerEnvironment(dir));
    runner.start(kRunner, {set, u"--mail-to"_s, u"boss@example.org"_s});
    QVERIFY(runner.waitForFinished(30000));
    const QString err = QString::fromUtf8(runner.readAllStandardError());
    QCOMPARE(runner.exitCode(), 2);
    QVERIFY2(err.contains(u"Sender in the Mail section is not a mail address"_s), qPrintable(err));
    QVERIFY(!QFile::exists(dir.filePath(u"Night.log"_s)));

    orv::cli::MailSettings settings;
    settings.server = u"127.0.0.1"_s;
    settings.port = m_port;
    settings.sender = sender;
    settings.tls = u"none"_s;
    orv::cli::MailMessage message;
    message.to = QStringList{u"boss@example.org"_s};
    message.subject = u"s"_s;
    message.body = u"b"_s;
    QVERIFY(!m_sender->send(settings, message).isEmpty());
    QTest::qWait(200);
    QVERIFY(!QFile::exists(m_mailDir.filePath(u"msg-%1.json"_s.arg(m_messages + 1))));
}

// --set-mail-password without a secret store: the settings file is 0600 whether it is new
// or was readable by others, keeps its other settings, and stays 0600 when the program
// writes its settings again.
void TestMailSafety::passwordFileIsPrivate()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"config/OrvantaS32.ini"_s);
    auto setPassword = [&](const QStringList &options, const QByteArray &input) {
        QProcess runner;
        runner.setProcessEnvironment(runnerEnvironment(dir));
        runner.start(kRunner, QStringList{u"--set-mail-password"_s} + options);
        runner.write(input);
        runner.closeWriteChannel();
        if (!runner.waitForFinished(30000))
            return -1;
        return runner.exitCode();
    };
    auto storedPassword = [&] {
        QSettings store(ini, QSettings::IniFormat);
        return orv::unscramblePassword(store.value(u"Mail/Password2"_s).toString())
            .value_or(QString());
    };

    // A new file, the secret store out of reach: the file serves.
    QCOMPARE(setPassword({}, "first word::1\n"), 0);
    QCOMPARE(fileMode(ini), mode_t(0600));
    QCOMPARE(storedPassword(), u"first word::1"_s);

    // A file that others could read, with other settings in it.
    QVERIFY(QFile::remove(ini));
    {
        QSettings store(ini, QSettings::IniFormat);
        store.setValue(u"File Settings/LogViewer"_s, u"less"_s);
    }
    QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther));
    QCOMPARE(setPassword({u"--in-settings"_s}, "p\xc3\xa4ss\n"), 0);
    QCOMPARE(fileMode(ini), mode_t(0600));
    QCOMPARE(storedPassword(), u"päss"_s);
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value(u"File Settings/LogViewer"_s).toString(),
             u"less"_s);
    QVERIFY(!readFile(ini).contains("p\xc3\xa4ss"));

    // The program writes its settings at exit through QSettings.
    {
        QSettings store(ini, QSettings::IniFormat);
        store.setValue(u"Display/WindowState"_s, u"2"_s);
    }
    QCOMPARE(fileMode(ini), mode_t(0600));

    // An empty line removes it.
    QCOMPARE(setPassword({}, "\n"), 0);
    QVERIFY(!readFile(ini).contains("Password2"));
}

// From a terminal the password is asked for and not echoed (a pseudo-terminal made by
// python3's pty module).
void TestMailSafety::passwordIsNotEchoed()
{
    QTemporaryDir dir;
    const char *driver = R"(
import os, pty, select, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b""
def pump(done, seconds):
    global out
    end = time.time() + seconds
    while not done() and time.time() < end:
        if select.select([fd], [], [], 0.1)[0]:
            try:
                data = os.read(fd, 1024)
            except OSError:
                return
            if not data:
                return
            out += data
pump(lambda: b"password" in out.lower(), 20)
os.write(fd, b"s3cret-w0rd\n")
pump(lambda: False, 20)
status = os.waitpid(pid, 0)[1]
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status))
)";
    QProcess python;
    python.setProcessEnvironment(runnerEnvironment(dir));
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(driver), kRunner,
                                         u"--set-mail-password"_s, u"--in-settings"_s});
    QVERIFY(python.waitForFinished(60000));
    const QString terminal = QString::fromUtf8(python.readAllStandardOutput());
    QCOMPARE(python.exitCode(), 0);
    QVERIFY2(terminal.contains(u"Mail password"_s), qPrintable(terminal));
    QVERIFY2(!terminal.contains(u"s3cret"_s), qPrintable(terminal));
    QSettings store(dir.filePath(u"config/OrvantaS32.ini"_s), QSettings::IniFormat);
    QCOMPARE(orv::unscramblePassword(store.value(u"Mail/Password2"_s).toString()),
             std::optional<QString>(u"s3cret-w0rd"_s));
}

QTEST_GUILESS_MAIN(TestMailSafety)
#include "tst_mailsafety.moc"
