// The shared-mime-info type of set files, read through Qt's MIME database as file managers
// read theirs: sets are known by their name, and by their first line when the name says
// nothing.
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kSetType = "application/x-orvanta-set"_L1;
}

class TestMimeType final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typeOfFile_data();
    void typeOfFile();

private:
    QTemporaryDir m_data;
    QTemporaryDir m_files;
};

// A data folder that holds only our type, ahead of the system's, as an installed package
// puts it under share/mime/packages. Without a mime.cache Qt reads the XML itself.
void TestMimeType::initTestCase()
{
    QVERIFY(m_data.isValid() && m_files.isValid());
    QVERIFY(QDir(m_data.path()).mkpath(u"mime/packages"_s));
    QVERIFY(QFile::copy(QStringLiteral(ORVANTA_MIME_XML),
                        m_data.filePath(u"mime/packages/org.orvanta.Orvanta.xml"_s)));
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    QVERIFY(QMimeDatabase().mimeTypeForName(kSetType).isValid());
}

void TestMimeType::typeOfFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isSet");

    const QByteArray current = "FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nSetEnd";
    QTest::newRow("set by name") << u"nightly.ovs"_s << current << true;
    QTest::newRow("name in capitals") << u"NIGHTLY.OVS"_s << current << true;
    QTest::newRow("older set by name")
        << u"old.ovs"_s << QByteArray("- - - - 1 - - - -\r\n") << true;
    QTest::newRow("set by first line") << u"nightly"_s << current << true;
    QTest::newRow("other text") << u"notes"_s << QByteArray("FileVersion::Version 2\n") << false;
    QTest::newRow("line not at the start")
        << u"notes2"_s << QByteArray("x\nFileVersion::Version 1.1 SQL\n") << false;
}

void TestMimeType::typeOfFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, isSet);

    QFile file(m_files.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file.fileName());
    QCOMPARE(type.name() == kSetType, isSet);
    if (isSet)
        QCOMPARE(type.comment(), u"Orvanta report set"_s);
}

QTEST_GUILESS_MAIN(TestMimeType)
#include "tst_mimetype.moc"
