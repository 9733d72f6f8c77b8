// The ODBC path of the runtime library over a DSN defined in a temporary ODBCINI (the
// SQLite3 driver of libsqliteodbc pointing at the test database).
#include "dbfreader.h"
#include "ttrptfixture.h"

#include <QFileInfo>
#include <QTest>

using orv::test::readAll;

namespace {
const char *const kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
}

// Every slot shares one loaded runtime instance and one scratch folder. initTestCase builds both,
// points the ODBC driver manager at ini files in that folder and starts the runtime before the
// first slot runs. cleanupTestCase ends the runtime after the last slot.
class TtrptOdbcTest final : public QObject
{
    Q_OBJECT

private:
    // The runtime library's exported routines. load() must succeed and initRuntimeInstance must be
    // called before any open.
    orv::test::Ttrpt api;
    // Scratch folder filled by makeScratch. It holds the report library, the SQLite databases the
    // DSNs name, both ini files and every output. QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir dir;
    QString library;

    QString path(const QString &name) const { return dir.filePath(name); }
    // QVERIFY returns from this helper only, so a failed open records a failure while initTestCase
    // goes on to the next step.
    static void write(const QString &file, const QByteArray &text)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Checked before anything else, so a missing driver skips every slot of the class, because
        // a QSKIP in initTestCase skips the whole case.
        if (!QFileInfo::exists(QString::fromLatin1(kDriver)))
            QSKIP("the SQLite3 ODBC driver (libsqliteodbc) is not installed");
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = path(QStringLiteral("reports.toml"));
        // Registers the driver under the name "SQLite3", which both DSNs in odbc.ini refer to.
        // OrvTest opens test.sqlite and OrvOther opens other.sqlite, which gives the tests a
        // second, distinct target to detect a connection that was switched.
        write(path(QStringLiteral("odbcinst.ini")),
              QByteArray("[SQLite3]\nDescription=SQLite3 ODBC driver\nDriver=") + kDriver + "\n");
        write(
            path(QStringLiteral("odbc.ini")),
            "[OrvTest]\nDriver=SQLite3\nDatabase=" + path(QStringLiteral("test.sqlite")).toUtf8() +
                "\n\n[OrvOther]\nDriver=SQLite3\nDatabase=" +
                path(QStringLiteral("other.sqlite")).toUtf8() + "\n");
        // Before the library first touches the driver manager.
        qputenv("ODBCSYSINI", dir.path().toUtf8());
        // unixODBC reads ODBCINSTINI as a file name inside the ODBCSYSINI folder, while ODBCINI is
        // the full path of the DSN file.
        qputenv("ODBCINSTINI", "odbcinst.ini");
        qputenv("ODBCINI", path(QStringLiteral("odbc.ini")).toUtf8());
        // On failure the message joins the loader's error with the names of any exported routines
        // that were not found.
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        api.initRuntimeInstance();
    }
    void cleanupTestCase()
    {
        // The pointer is null when initTestCase skipped or failed before load, so it is checked
        // before the call.
        if (api.endRuntimeInstance)
            api.endRuntimeInstance();
    }

    void runsOverTheDsnWithUserAndPassword()
    {
        // Braces and semicolons in the password stay inside it.
        const int32_t h = api.open(library, QStringLiteral("Orders"), QStringLiteral("OrvTest"),
                                   QStringLiteral("scott"), QStringLiteral("ti}ger;DSN=OrvOther"));
        // The password carries a closing brace, a semicolon and a DSN attribute. The checks below
        // show the connection still reached OrvTest and its test.sqlite rows.
        QVERIFY(h);
        char ds[50];
        // The buffer holds 50 chars including the terminator. "OrvTest" shows the DSN named at
        // open is the one kept, not the one inside the password.
        api.getDataSource(h, ds, 50);
        QCOMPARE(QByteArray(ds), QByteArray("OrvTest"));
        // The REG alias given here reappears as the REG.REGION column of the CSV header checked
        // below. A return of 0 is success.
        QCOMPARE(api.setJoinInfo(h, "REGIONS_ALT", "REG", 2), 0);
        api.setUserParam(h, "MinAmt", "200");
        const QString file = path(QStringLiteral("odbc.csv"));
        const auto r = api.run(h, 'C', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        const QByteArray csv = readAll(file);
        QVERIFY(csv.startsWith("ORDERNO,CUST.NAME,REG.REGION,AMT,NOTE\r\n"));
        // The leading CRLF anchors the match at a record start, so 120 has to be that record's
        // ORDERNO.
        QVERIFY(csv.contains("\r\n120,Alpha,Pacific,210"));
        // One header line plus six records, with every line ended by CRLF.
        QCOMPARE(csv.count("\r\n"), 1 + 6);

        char name[80];
        // The field names can still be read from the handle after the run.
        QVERIFY(api.getFirstFieldName(h, name, 80));
        QCOMPARE(QByteArray(name), QByteArray("ORDERNO"));
        api.endReport(h);
    }

    void textOutputOverOdbc()
    {
        // No user or password is passed. The text file must carry the non-ASCII customer name
        // unchanged as UTF-8.
        const int32_t h = api.open(library, QStringLiteral("Customers"), QStringLiteral("OrvTest"));
        QVERIFY(h);
        const auto r = api.run(h, 'T', path(QStringLiteral("odbc.txt")));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.pages, 1);
        QVERIFY(readAll(path(QStringLiteral("odbc.txt"))).contains("Épsilon Straße"));
        api.endReport(h);
    }

    // The driver's column types decide the DBF field types, as SQLite's declared ones do.
    void dbfTypesFromTheDriver()
    {
        const int32_t h = api.open(library, QStringLiteral("Typed"), QStringLiteral("OrvTest"));
        QVERIFY(h);
        const QString file = path(QStringLiteral("odbc.dbf"));
        const auto r = api.run(h, 'X', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        api.endReport(h);
        const auto t = orv::test::readDbf(file);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QString types;
        for (const auto &f : t.fields)
            types += QLatin1Char(f.type);
        // Only the first six fields are compared. The SQLite-path test expects the same six
        // letters from the declared types.
        QCOMPARE(types.left(6), QStringLiteral("NCNDLC"));
        QCOMPARE(t.records.size(), 3);
        // A D field stores YYYYMMDD and an L field stores T or F.
        QCOMPARE(t.records.at(0).at(3), QByteArray("20250131"));
        QCOMPARE(t.records.at(0).at(4), QByteArray("T"));
        QCOMPARE(t.records.at(1).at(4), QByteArray("F"));
        // N fields are padded to their width, hence the trim.
        QCOMPARE(QString::fromUtf8(t.records.at(0).at(2)).trimmed(), QStringLiteral("1.5"));
    }

    // Three data sources: an unknown DSN, one whose text carries a second DSN attribute, and one
    // that closes a brace and adds a Driver attribute. Each must fail to connect instead of
    // reaching OrvOther or a driver named directly.
    void hostileTextsCannotReachTheConnection_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("password");
        QTest::newRow("unknown dsn")
            << QStringLiteral("NoSuchDsn") << QStringLiteral("Sup3rSecret");
        QTest::newRow("attributes in the dsn")
            << QStringLiteral("OrvTest;DSN=OrvOther") << QStringLiteral("Sup3rSecret");
        QTest::newRow("brace in the dsn")
            << QStringLiteral("OrvTest};Driver={SQLite3") << QStringLiteral("Sup3rSecret");
    }
    void hostileTextsCannotReachTheConnection()
    {
        QFETCH(QString, dataSource);
        QFETCH(QString, password);
        const int32_t h = api.open(library, QStringLiteral("Customers"), dataSource,
                                   QStringLiteral("scott"), password);
        // The open only records the item. The connection is tried at run, so the handle is valid
        // here.
        QVERIFY(h);
        const auto r = api.run(h, 'C', path(QStringLiteral("never.csv")));
        QCOMPARE(r.ok, 0);
        // "D" is the code of a data source that cannot be opened.
        QCOMPARE(r.code, QByteArray("D"));
        QVERIFY(!r.message.isEmpty());
        // The password must be absent from both the run's message and the handle's stored error.
        QVERIFY(!r.message.contains(password));
        QVERIFY(!api.error(h).message.contains(password));
        // A failed connection leaves no output file behind.
        QVERIFY(!QFile::exists(path(QStringLiteral("never.csv"))));
        api.endReport(h);
    }

    // Nothing is masked in a message for a short password: "a" would have made
    // "d***t*** source" of "data source" and shown the password to any reader.
    void shortPasswordLeavesTheMessageWhole()
    {
        const int32_t h =
            api.open(library, QStringLiteral("Customers"), QStringLiteral("NoSuchDsn"),
                     QStringLiteral("scott"), QStringLiteral("a"));
        QVERIFY(h);
        const auto r = api.run(h, 'C', path(QStringLiteral("never.csv")));
        QCOMPARE(r.code, QByteArray("D"));
        // The fixed prefix names the DSN. The driver manager's own diagnostic follows it whole,
        // with nothing masked, because the password is one character.
        QVERIFY2(
            r.message.startsWith(QStringLiteral("Cannot open the ODBC data source NoSuchDsn: ")),
            qPrintable(r.message));
        QVERIFY2(r.message.contains(QStringLiteral("Data source name not found")),
                 qPrintable(r.message));
        api.endReport(h);
    }
};

QTEST_GUILESS_MAIN(TtrptOdbcTest)
#include "tst_ttrptodbc.moc"
