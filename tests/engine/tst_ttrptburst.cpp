// Outputs split by group: "{group}" in the output file name writes a whole report per value
// of the outermost group, and the runtime tells which files it wrote and to whom.
#include "ttrptfixture.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using orv::test::readAll;

namespace {

// One file the runtime reports having written. It holds the path, the split flag, the raw group
// value, whether a mail address came with it, and that address. written() fills one of these per
// file.
struct Written
{
    QString path;
    int32_t split = 0;
    QString group;
    int32_t hasMail = 0;
    QString mailTo;
};

} // namespace

class TtrptBurstTest final : public QObject
{
    Q_OBJECT

private:
    orv::test::Ttrpt api;
    QTemporaryDir dir;
    QString library;

    QString path(const QString &name) const { return dir.filePath(name); }

    // An empty lib falls back to the scratch reports.toml. On failure the handle is 0, and the
    // message from error(0) is logged so the failing check shows the runtime's reason.
    int32_t open(const QString &report, const QString &lib = {})
    {
        const int32_t h = api.open(lib.isEmpty() ? library : lib, report);
        if (!h)
            qWarning() << api.error(0).message;
        return h;
    }

    // Asks for file 0, 1, 2 and so on until getWrittenFile returns a negative value. The list
    // keeps the runtime's order, which hostileValuesGiveSafeNames compares position by position.
    QList<Written> written(int32_t h)
    {
        QList<Written> files;
        for (int32_t i = 0;; ++i) {
            // The buffers are zero-filled on each pass so that fromUtf8 on constData stops at the
            // end of what the runtime copied. A shorter string never picks up bytes from an
            // earlier file.
            QByteArray file(1024, '\0'), group(256, '\0'), mail(256, '\0');
            Written w;
            if (api.getWrittenFile(h, i, file.data(), 1024, &w.split, group.data(), 256, &w.hasMail,
                                   mail.data(), 256) < 0)
                return files;
            w.path = QString::fromUtf8(file.constData());
            w.group = QString::fromUtf8(group.constData());
            w.mailTo = QString::fromUtf8(mail.constData());
            files << w;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = path(QStringLiteral("reports.toml"));
        api.initRuntimeInstance();
        qputenv("SOURCE_DATE_EPOCH", "1767225600"); // 2026-01-01: every run the same date
        // Output names below are relative, such as "split/by-{group}.csv", so making the scratch
        // folder current puts them inside it. The absolute path() values then match the paths the
        // runtime reports.
        QVERIFY(QDir::setCurrent(dir.path()));
        // These folders must exist before a run, and the tests count their contents to prove what
        // was or wasn't written.
        for (const QString &folder : {u"split"_s, u"hostile"_s, u"refused"_s})
            QVERIFY(QDir(dir.path()).mkpath(folder));

        // Group values that would leave the folder, clash once cleaned, or are empty.
        sqlite3 *db = nullptr;
        QVERIFY(sqlite3_open(path(QStringLiteral("test.sqlite")).toUtf8().constData(), &db) ==
                SQLITE_OK);
        // Rows 1 and 7 share 'a/b', so they form one group with two rows. 'a/b' and 'a_b' clean to
        // the same name. Row 5 ('') and row 6 (NULL) both have an empty group value, and row 3's
        // mail is empty.
        const char *sql =
            "CREATE TABLE HOSTILE (ID INTEGER, G TEXT, MAIL TEXT);"
            "INSERT INTO HOSTILE VALUES (1, 'a/b', 'ab@example.org'), (2, 'a_b', 'bad address'),"
            " (3, '..', ''), (4, '../x', 'x@example.org'), (5, '', 'e@example.org'),"
            " (6, NULL, 'n@example.org'), (7, 'a/b', 'other@example.org');";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QFile toml(path(QStringLiteral("burst.toml")));
        QVERIFY(toml.open(QIODevice::WriteOnly));
        // burst_mail names the column whose value in a group's first row becomes that file's
        // mailTo. The group is on G, ordered by ID within it.
        toml.write("[[report]]\nname = \"Hostile\"\ndatasource = \"test.sqlite\"\n"
                   "master = \"HOSTILE\"\nburst_mail = \"MAIL\"\nsort = [\"ID\"]\n"
                   "  [[report.group]]\n  field = \"G\"\n");
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    // Each group's file holds what a run of the report on that group's rows alone writes,
    // byte for byte: its own header, page numbers and totals.
    void eachFileIsTheGroupsReport_data()
    {
        QTest::addColumn<char>("destination");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("delimited text") << 'C' << QStringLiteral("csv");
        QTest::newRow("text pages") << 'T' << QStringLiteral("txt");
    }
    void eachFileIsTheGroupsReport()
    {
        QFETCH(char, destination);
        QFETCH(QString, suffix);
        const int32_t h = open(QStringLiteral("Grouped"));
        // A single run writes one whole report per distinct REGION, with {group} replaced by that
        // value.
        const auto r = api.run(h, destination, QStringLiteral("split/by-{group}.") + suffix);
        QVERIFY2(r.ok, qPrintable(r.message));
        const QList<Written> files = written(h);
        api.endReport(h);

        QStringList groups;
        for (const Written &w : files) {
            groups << w.group;
            QCOMPARE(w.split, 1);
            QCOMPARE(w.hasMail, 0);
            // The reported path is the template with the value put in as is: "East" gives
            // split/by-East.csv.
            QCOMPARE(w.path, path(QStringLiteral("split/by-%1.%2").arg(w.group, suffix)));
        }
        // Exactly three files come back, in group order.
        QCOMPARE(groups, (QStringList{u"East"_s, u"South"_s, u"West"_s}));

        // Reruns the report once per group, with a filter selecting just that region's rows. The
        // burst file must equal that run byte for byte.
        for (const Written &w : files) {
            const int32_t one = open(QStringLiteral("Grouped"));
            api.setFilterUsage(one, 'O');
            api.setFilter(one,
                          QStringLiteral("REG.REGION = '%1'").arg(w.group).toUtf8().constData());
            const QString alone = path(QStringLiteral("alone.") + suffix);
            const auto single = api.run(one, destination, alone);
            QVERIFY2(single.ok, qPrintable(single.message));
            api.endReport(one);
            QCOMPARE(readAll(w.path), readAll(alone));
        }
    }

    // The value is cleaned as a parameter's is; values that clean to one name keep a file
    // each, and the address of the group's first row comes with it as the data holds it.
    void hostileValuesGiveSafeNames()
    {
        const QString lib = path(QStringLiteral("burst.toml"));
        const int32_t h = open(QStringLiteral("Hostile"), lib);
        QVERIFY(h);
        const auto r = api.run(h, 'C', QStringLiteral("hostile/g-{group}.csv"));
        QVERIFY2(r.ok, qPrintable(r.message));
        const QList<Written> files = written(h);
        api.endReport(h);

        struct Expected
        {
            QString group, file, mailTo, ids;
        };
        // NULL sorts first; texts by code point.
        const QList<Expected> expected{
            {u""_s, u"g-_.csv"_s, u"n@example.org"_s, u"6"_s},
            {u""_s, u"g-__2.csv"_s, u"e@example.org"_s, u"5"_s},
            {u".."_s, u"g-__3.csv"_s, u""_s, u"3"_s},
            {u"../x"_s, u"g-.._x.csv"_s, u"x@example.org"_s, u"4"_s},
            {u"a/b"_s, u"g-a_b.csv"_s, u"ab@example.org"_s, u"1 7"_s},
            {u"a_b"_s, u"g-a_b_2.csv"_s, u"bad address"_s, u"2"_s},
        };
        QCOMPARE(files.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const Expected &e = expected.at(i);
            QCOMPARE(files.at(i).group, e.group);
            QCOMPARE(files.at(i).path, path(u"hostile/"_s + e.file));
            // hasMail is 1 even where the address is empty or not an address: the column's text is
            // passed through unchanged.
            QCOMPARE(files.at(i).hasMail, 1);
            QCOMPARE(files.at(i).mailTo, e.mailTo);
            QStringList ids;
            const QList<QByteArray> lines = readAll(files.at(i).path).split('\n');
            for (qsizetype l = 1; l < lines.size(); ++l) {
                if (!lines.at(l).trimmed().isEmpty())
                    ids << QString::fromUtf8(lines.at(l).split(',').first());
            }
            QCOMPARE(ids.join(u' '), e.ids);
        }
        // Only the expected files exist, so no value wrote outside or beside the folder.
        QCOMPARE(QDir(path(u"hostile"_s)).entryList(QDir::Files).size(), expected.size());
    }

    // {group} where no file is written per group fails before anything is written.
    void refusedWithoutGroupsOrFile_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<char>("destination");
        QTest::addColumn<QString>("says");
        QTest::newRow("report without a group") << u"Orders"_s << 'C' << u"has no group"_s;
        QTest::newRow("printer") << u"Grouped"_s << 'P' << u"writes no file"_s;
    }
    void refusedWithoutGroupsOrFile()
    {
        QFETCH(QString, report);
        QFETCH(char, destination);
        QFETCH(QString, says);
        const int32_t h = open(report);
        // Both data rows use {group} where it can't apply: a report without a group, or the
        // printer destination 'P', which writes no file.
        const auto r = api.run(h, destination, QStringLiteral("refused/{group}.csv"));
        QVERIFY(!r.ok);
        QCOMPARE(r.code, QByteArray("R"));
        QVERIFY2(r.message.contains(u"{group}"_s) && r.message.contains(says),
                 qPrintable(r.message));
        // The refusal comes before any output, so the runtime lists no written files and the
        // refused folder stays empty.
        QVERIFY(written(h).isEmpty());
        api.endReport(h);
        QVERIFY(QDir(path(u"refused"_s)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TtrptBurstTest)
#include "tst_ttrptburst.moc"
