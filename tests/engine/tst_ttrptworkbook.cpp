// The workbook and HTML page destinations end to end, through the runtime's routines: the
// workbook holds what the CSV of the same report holds, typed and formatted, with each
// group's subtotals equal to sqlite3's sums; the page is well formed and keeps the groups,
// subtotals, formats and the hostile texts of the data as text. An office suite, when one
// is installed, reads the workbook to the same values.
#include "pyreader.h"
#include "ttrptfixture.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

class TtrptWorkbookTest final : public QObject
{
    Q_OBJECT

private:
    orv::test::Ttrpt api;
    QTemporaryDir dir;
    QString library;

    QString path(const QString &name) const { return dir.filePath(name); }
    void run(const QString &report, char destination, const QString &file)
    {
        const int32_t h = api.open(library, report);
        QVERIFY2(h, qPrintable(api.error(0).message));
        const auto r = api.run(h, destination, file);
        api.endReport(h);
        QVERIFY2(r.ok, qPrintable(r.message));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = path(u"reports.toml"_s);
        api.initRuntimeInstance();
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    void workbookHoldsTheCsvValues_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("grouped") << u"Grouped"_s << u"grouped.xlsx"_s;
        QTest::newRow("typed, upper-case ending") << u"Typed"_s << u"typed.XLSX"_s;
        QTest::newRow("orders") << u"Orders"_s << u"orders.xlsx"_s;
    }
    void workbookHoldsTheCsvValues()
    {
        QFETCH(QString, report);
        QFETCH(QString, fileName);
        run(report, 'W', path(fileName));
        run(report, 'C', path(fileName + u".csv"_s));
        QVERIFY(QFile(path(fileName)).size() > 0);
        QVERIFY(orv::test::readAll(path(fileName)).startsWith("PK")); // a zip, not WKS
        const orv::test::PyResult py =
            orv::test::runPython(u"samecsv.py"_s, {path(fileName), path(fileName + u".csv"_s)});
        if (py.exitCode == 3)
            QSKIP("python3-openpyxl is not installed");
        QVERIFY2(py.exitCode == 0, qPrintable(QString::fromUtf8(py.out) + py.error));
    }

    // Number and date formats from the columns; each region's subtotal is sqlite3's sum.
    void workbookFormatsAndSubtotals()
    {
        run(u"Grouped"_s, 'W', path(u"grouped.xlsx"_s));
        orv::test::PyResult py;
        const QJsonArray sheets = orv::test::readWorkbook(path(u"grouped.xlsx"_s), &py);
        if (py.exitCode == 3)
            QSKIP("python3-openpyxl is not installed");
        QVERIFY2(py.exitCode == 0, qPrintable(py.error));
        const QJsonArray rows = sheets.at(0).toObject()[u"rows"_s].toArray();
        QHash<QString, double> regionTotals;
        int details = 0;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonObject row = rows.at(r).toObject();
            const QJsonArray cells = row[u"cells"_s].toArray();
            const auto at = [&](int c, int part) { return cells.at(c).toArray().at(part); };
            if (!at(2, 3).toBool()) { // a data row: two group levels deep
                ++details;
                QCOMPARE(row[u"level"_s].toInt(), 2);
                QCOMPARE(at(2, 2).toString(), u"#,##0.00;\"(\"#,##0.00\")\""_s);
                QCOMPARE(at(3, 2).toString(), u"0.0%"_s);
                continue;
            }
            QString label;
            for (const auto &c : cells) {
                if (c.toArray().at(0).toString().startsWith(u"Total "_s))
                    label = c.toArray().at(0).toString();
            }
            if (row[u"level"_s].toInt() == 0 && !label.isEmpty())
                regionTotals.insert(label.mid(6), at(2, 0).toString().toDouble());
        }
        QCOMPARE(details, 25);

        QProcess sqlite;
        sqlite.start(u"sqlite3"_s,
                     {path(u"test.sqlite"_s),
                      u"SELECT COALESCE(R.REGION, '(none)'), SUM(O.AMT) FROM ORDERS O "
                      "LEFT JOIN CUSTOMERS C ON O.CUSTNO = C.CUSTNO "
                      "LEFT JOIN REGIONS R ON C.STATE = R.STATE GROUP BY 1"_s});
        QVERIFY(sqlite.waitForFinished(30000));
        QHash<QString, double> sums;
        for (const QString &line :
             QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            sums.insert(line.section(u'|', 0, 0), line.section(u'|', 1).toDouble());
        QVERIFY(!sums.isEmpty());
        QCOMPARE(regionTotals, sums);
    }

    // An office suite (headless, where one is installed) opens the workbook and saves it as
    // a workbook of its own: that one still holds the CSV's values in the same types, and
    // the columns' number formats.
    void officeSuiteReadsTheWorkbook()
    {
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (soffice.isEmpty())
            QSKIP("no office suite (soffice) is installed");
        run(u"Grouped"_s, 'W', path(u"grouped.xlsx"_s));
        run(u"Grouped"_s, 'C', path(u"grouped.csv"_s));
        QProcess office;
        office.start(soffice, {u"-env:UserInstallation=file://"_s + path(u"office-profile"_s),
                               u"--headless"_s, u"--convert-to"_s, u"xlsx"_s, u"--outdir"_s,
                               path(u"office"_s), path(u"grouped.xlsx"_s)});
        QVERIFY(office.waitForFinished(180000));
        const QString resaved = path(u"office/grouped.xlsx"_s);
        QVERIFY2(QFileInfo::exists(resaved), office.readAllStandardError().constData());
        const orv::test::PyResult py =
            orv::test::runPython(u"samecsv.py"_s, {resaved, path(u"grouped.csv"_s)});
        if (py.exitCode == 3)
            QSKIP("python3-openpyxl is not installed");
        QVERIFY2(py.exitCode == 0, qPrintable(QString::fromUtf8(py.out) + py.error));
        orv::test::PyResult read;
        const QJsonArray rows =
            orv::test::readWorkbook(resaved, &read).at(0).toObject()[u"rows"_s].toArray();
        QVERIFY2(read.exitCode == 0, qPrintable(read.error));
        QVERIFY(rows.size() > 1);
        const QJsonArray cells = rows.at(1).toObject()[u"cells"_s].toArray();
        QVERIFY2(cells.at(2).toArray().at(2).toString().startsWith(u"#,##0.00"_s),
                 qPrintable(cells.at(2).toArray().at(2).toString()));
        QCOMPARE(cells.at(3).toArray().at(2).toString(), u"0.0%"_s);
    }

    void htmlPageKeepsTheReport()
    {
        run(u"Grouped"_s, 'R', path(u"grouped.html"_s));
        const QByteArray page = orv::test::readAll(path(u"grouped.html"_s));
        QVERIFY(page.contains("<h1>Orders by region (all)</h1>"));
        const orv::test::PyResult py =
            orv::test::runPython(u"checkhtml.py"_s, {path(u"grouped.html"_s)});
        QVERIFY2(py.exitCode == 0, qPrintable(py.error));
        const QStringList rows = QString::fromUtf8(py.out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(rows.contains(u"[g]Region West for all"_s), qPrintable(rows.join(u'\n')));
        QVERIFY(rows.contains(u"[g]Name: Gamma \"G\""_s));
        QVERIFY(rows.last().startsWith(u"[t]"_s));
        // Formats as on the other outputs, and one heading row only.
        QVERIFY2(rows.contains(u"[]110|CA|105.00|10.5%|n10"_s), qPrintable(rows.join(u'\n')));
        QVERIFY2(rows.last().startsWith(u"[t]25|Grand total|3,412.50|"_s), qPrintable(rows.last()));
        QCOMPARE(rows.filter(u"Orderno"_s, Qt::CaseInsensitive).size(), 1);
        // The RTF ending still writes RTF.
        run(u"Grouped"_s, 'R', path(u"grouped.rtf"_s));
        QVERIFY(orv::test::readAll(path(u"grouped.rtf"_s)).startsWith("{\\rtf1"));
    }
};

QTEST_MAIN(TtrptWorkbookTest)
#include "tst_ttrptworkbook.moc"
