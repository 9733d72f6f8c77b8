// orvanta-designer --new end to end: the built program over a copy of the demo database.
// Each fault exits with 2 and leaves the library as it was; a grouped report it adds runs
// through orvanta-run and the real runtime with sqlite3's rows.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const QString kDesigner = QStringLiteral(ORVANTA_BINDIR "/orvanta-designer");
const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kRuntime = QStringLiteral(ORVANTA_BINDIR "/libttrpt.so");
const QString kDemoDir = QStringLiteral(ORVANTA_BINDIR "/../examples");

// A hand-written library: its comment is not kept by the writer.
const QByteArray kLibrary = "# kept by hand\n[[report]]\nname = \"Existing\"\n"
                            "datasource = \"demo.sqlite\"\nmaster = \"ORDERS\"\n";

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result run(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, kRuntime);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"HOME"_s, home);
    env.remove(u"DISPLAY"_s);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.start(program, arguments);
    Result r;
    if (!process.waitForFinished(60000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every file of the folder with its checksum.
QStringList folderState(const QString &dir)
{
    QStringList state;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        state << name + u' ' +
                     QString::fromLatin1(QCryptographicHash::hash(readAll(dir + u'/' + name),
                                                                  QCryptographicHash::Sha256)
                                             .toHex());
    return state;
}

// The rows of a query as CSV lines, read with SQLite itself.
QStringList sqliteRows(const QString &database, const char *sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList fields;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                fields << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
            rows << fields.join(u',');
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

} // namespace

class TestDesignerNew final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void faults_data();
    void faults();
    void groupedReportRuns();

private:
    QTemporaryDir m_dir;
};

void TestDesignerNew::initTestCase()
{
    QVERIFY(QFile::exists(kDesigner));
    QVERIFY(QFile::copy(kDemoDir + u"/demo.sqlite"_s, m_dir.filePath(u"demo.sqlite"_s)));
}

void TestDesignerNew::faults_data()
{
    QTest::addColumn<QByteArray>("library"); // empty: there is none yet
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    const QStringList base{u"--report"_s, u"New"_s, u"--datasource"_s, u"demo.sqlite"_s};
    QTest::newRow("unknown table") << kLibrary << base + QStringList{u"--table"_s, u"NOPE"_s}
                                   << u"Unknown table 'NOPE' in demo.sqlite; its tables: "_s;
    QTest::newRow("unknown field")
        << kLibrary
        << base + QStringList{u"--table"_s, u"customers"_s, u"--fields"_s, u"NAME,ZIP"_s}
        << u"Unknown field 'ZIP' in table CUSTOMERS; its fields: CUSTNO, NAME"_s;
    QTest::newRow("unknown field, no library yet")
        << QByteArray() << base + QStringList{u"--table"_s, u"CUSTOMERS"_s, u"--group"_s, u"ZIP"_s}
        << u"Unknown field 'ZIP'"_s;
    QTest::newRow("duplicate name")
        << kLibrary << QStringList{u"--report"_s,    u"EXISTING"_s, u"--datasource"_s,
                                   u"demo.sqlite"_s, u"--table"_s,  u"ORDERS"_s}
        << u"already has a report named 'Existing'"_s;
    QTest::newRow("not a library")
        << QByteArray("[[report]\nname = 1\n") << base + QStringList{u"--table"_s, u"ORDERS"_s}
        << u"Cannot read the library: Line 1, column "_s;
    QTest::newRow("data source missing")
        << kLibrary << QStringList{u"--report"_s,       u"New"_s,     u"--datasource"_s,
                                   u"nowhere.sqlite"_s, u"--table"_s, u"ORDERS"_s}
        << u"Cannot open the data source nowhere.sqlite"_s;
    QTest::newRow("unknown total")
        << kLibrary << base + QStringList{u"--table"_s, u"ORDERS"_s, u"--total"_s, u"AMT:median"_s}
        << u"--total AMT:median: write FIELD:sum"_s;
    QTest::newRow("no table") << kLibrary << base << u"--new needs --table"_s;
}

void TestDesignerNew::faults()
{
    QFETCH(QByteArray, library);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir home;
    QVERIFY(QFile::copy(m_dir.filePath(u"demo.sqlite"_s), home.filePath(u"demo.sqlite"_s)));
    const QString path = home.filePath(u"lib.toml"_s);
    if (!library.isEmpty())
        QVERIFY(writeFile(path, library));
    const QStringList before = folderState(home.path());
    const Result r = run(kDesigner, QStringList{u"--new"_s, path} + options, home.path());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(folderState(home.path()), before);
}

void TestDesignerNew::groupedReportRuns()
{
    QTemporaryDir home;
    const QString database = home.filePath(u"demo.sqlite"_s);
    QVERIFY(QFile::copy(m_dir.filePath(u"demo.sqlite"_s), database));
    const QString library = home.filePath(u"lib.toml"_s);
    QVERIFY(writeFile(library, kLibrary));
    const Result made =
        run(kDesigner,
            {u"--new"_s, library, u"--report"_s, u"By State"_s, u"--datasource"_s, u"demo.sqlite"_s,
             u"--table"_s, u"customers"_s, u"--fields"_s, u"custno,name,state"_s, u"--group"_s,
             u"state"_s, u"--total"_s, u"custno:count"_s},
            home.path());
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    QVERIFY2(made.err.contains(u"kept as "_s + library + u'~'), qPrintable(made.err));
    QCOMPARE(readAll(library + u'~'), kLibrary);

    const QByteArray item = "RI_REPORT::By State\r\nRI_LIBRARY::lib.toml\r\nRI_BEGPAGE::0\r\n"
                            "RI_ENDPAGE::0\r\nRI_QUERY::S\r\n";
    const QByteArray set = "FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                           "Instructions::\r\nDisplayInstructions::N\r\n- - - - 1 - - - -\r\n" +
                           item + "RI_PRINTER::C\r\nRI_OUTFILE::out.csv\r\n- - - - 2 - - - -\r\n" +
                           item + "RI_PRINTER::T\r\nRI_OUTFILE::out.txt\r\nSetEnd";
    QVERIFY(writeFile(home.filePath(u"new.ovs"_s), set));
    const Result ran = run(kRunner, {home.filePath(u"new.ovs"_s)}, home.path());
    QVERIFY2(ran.exitCode == 0, qPrintable(ran.out + ran.err));

    // The rows sqlite3 gives, in the order of the group (ties in any order).
    QStringList csv = QString::fromUtf8(readAll(home.filePath(u"out.csv"_s)))
                          .split(u"\r\n"_s, Qt::SkipEmptyParts);
    QVERIFY(!csv.isEmpty());
    QCOMPARE(csv.takeFirst(), u"CUSTNO,NAME,STATE"_s);
    QStringList states;
    for (const QString &row : std::as_const(csv))
        states << row.section(u',', -1);
    QVERIFY(std::is_sorted(states.begin(), states.end()));
    QStringList expected = sqliteRows(database, "SELECT CUSTNO, NAME, STATE FROM CUSTOMERS");
    QVERIFY(!expected.isEmpty());
    std::sort(csv.begin(), csv.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(csv, expected);

    // The count of the grand total, on the text pages; the label follows it, as the count
    // stands in the first column.
    const QString pages = QString::fromUtf8(readAll(home.filePath(u"out.txt"_s)));
    const QString grand = pages.section(u" Grand total"_s, 0, 0).section(u'\n', -1);
    QCOMPARE(grand.simplified(), QString::number(expected.size()));
    QVERIFY(pages.contains(u"Custno"_s));
}

QTEST_GUILESS_MAIN(TestDesignerNew)
#include "tst_designernew.moc"
