/*
 * Writes worksheets through the 'W' data writer into temporary directories and reads them back
 * with the test worksheet reader. It checks the version, the used range, the column widths and
 * each cell's kind and value. The cell test covers how integers, reals, text, dates, booleans and
 * nulls are stored, and the serial-day test traces the date numbering. The limit tests check that
 * a row or column count past the format's bounds fails with a fixed message and leaves only the
 * file that was there before.
 */
#include "datawriter.h"
#include "wksreader.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using orv::test::WksCell;
using orv::writers::Column;
using orv::writers::ColumnType;

namespace {

// Lists every entry, hidden ones too, so a leftover temporary file would show.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Builds columns that set only the name; other members keep their defaults.
QList<Column> columnsNamed(const QStringList &names)
{
    QList<Column> columns;
    for (const QString &name : names) {
        Column c;
        c.name = name;
        columns << c;
    }
    return columns;
}

} // namespace

class TestWksWriter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headerRowAndCellKinds()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"cells.wks"_s);
        auto writer = orv::writers::makeDataWriter('W');
        QList<Column> columns =
            columnsNamed({u"Id"_s, u"Amount"_s, u"Name"_s, u"When"_s, u"Paid"_s});
        columns[2].width = 30;
        QVERIFY(writer->begin(target, columns));
        // Row 1 holds an integer that fits, a real, text with an accent, a date and a boolean.
        QVERIFY(writer->writeRow({qint64(42), 2.5, u"Zoë's shop"_s, QDate(2024, 1, 1), true}));
        // Row 2 holds the integer 100000 and the text "12", which check that the cell kind follows
        // the value and its type rather than how the text looks.
        QVERIFY(writer->writeRow({qint64(100000), qint64(-7), u"12"_s, QDate(1900, 3, 1), false}));
        // Row 3 holds only a date before the first serial day; its four nulls must leave no cell.
        QVERIFY(writer->writeRow(
            {QVariant(), QVariant(), QVariant(), QDate(1899, 12, 31), QVariant()}));
        QVERIFY(writer->finish());
        QCOMPARE(entries(dir.path()), QStringList{u"cells.wks"_s});

        const orv::test::WksSheet s = orv::test::readWks(target);
        QCOMPARE(s.error, QString());
        QCOMPARE(s.version, 0x0404);
        QCOMPARE(s.rangeFirstColumn, 0);
        QCOMPARE(s.rangeFirstRow, 0);
        QCOMPARE(s.rangeLastColumn, 4);
        // rangeLastRow 3 covers header row 0 and the three data rows; rangeLastColumn 4 covers the
        // five columns.
        QCOMPARE(s.rangeLastRow, 3);
        QVERIFY(s.columnWidths.contains(QPair<int, int>(2, 30)));

        const QList<QByteArray> header{"Id", "Amount", "Name", "When", "Paid"};
        for (int c = 0; c < header.size(); ++c) {
            const WksCell *cell = s.cell(c, 0);
            QVERIFY(cell);
            QCOMPARE(cell->kind, WksCell::Label);
            // Header labels carry the apostrophe prefix.
            QCOMPARE(cell->prefix, '\'');
            QCOMPARE(cell->text, header.at(c));
        }

        struct Expect
        {
            int column;
            int row;
            WksCell::Kind kind;
            double number;
            QByteArray text;
        };
        // Booleans come back as the integers 1 and 0. 1899-12-31 lies before serial day 1 and is
        // written as its ISO text in a label.
        const QList<Expect> expected{
            {0, 1, WksCell::Integer, 42, {}},
            {1, 1, WksCell::Number, 2.5, {}},
            {2, 1, WksCell::Label, 0, "Zo\xC3\xAB's shop"},
            {3, 1, WksCell::Number, 45292, {}}, // serial day of 2024-01-01
            {4, 1, WksCell::Integer, 1, {}},
            {0, 2, WksCell::Number, 100000, {}}, // past 16 bits
            {1, 2, WksCell::Integer, -7, {}},
            {2, 2, WksCell::Label, 0, "12"}, // text stays text
            {3, 2, WksCell::Number, 61, {}}, // the day after the format's 29 February 1900
            {4, 2, WksCell::Integer, 0, {}},
            {3, 3, WksCell::Label, 0, "1899-12-31"},
        };
        for (const Expect &e : expected) {
            const WksCell *cell = s.cell(e.column, e.row);
            QVERIFY2(cell, qPrintable(u"cell %1,%2"_s.arg(e.column).arg(e.row)));
            QCOMPARE(cell->kind, e.kind);
            if (e.kind == WksCell::Label)
                QCOMPARE(cell->text, e.text);
            else
                QCOMPARE(cell->number, e.number);
        }
        QCOMPARE(s.cell(3, 1)->format & 0x7F, 0x72);               // special format, day-month-year
        // Five headings plus eleven expected cells make 16 cells.
        QCOMPARE(s.cells.size(), header.size() + expected.size()); // nulls leave no cell
    }

    // Day 1 is 1900-01-01 and 28 February is day 59 (31 + 28). Day 60 goes to the 29 February the
    // format counts in 1900, so 1 March is day 61.
    void serialDays_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("serial");
        QTest::newRow("first day") << QDate(1900, 1, 1) << 1.0;
        QTest::newRow("last real February day") << QDate(1900, 2, 28) << 59.0;
        QTest::newRow("after the phantom leap day") << QDate(1900, 3, 1) << 61.0;
        QTest::newRow("2000-02-29") << QDate(2000, 2, 29) << 36585.0;
    }

    void serialDays()
    {
        QFETCH(QDate, date);
        QFETCH(double, serial);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"d.wks"_s);
        auto writer = orv::writers::makeDataWriter('W');
        QVERIFY(writer->begin(target, columnsNamed({u"D"_s})));
        QVERIFY(writer->writeRow(QVariantList{date}));
        QVERIFY(writer->finish());
        const orv::test::WksSheet s = orv::test::readWks(target);
        QCOMPARE(s.error, QString());
        // The header takes row 0, so the date lands in row 1.
        QVERIFY(s.cell(0, 1));
        QCOMPARE(s.cell(0, 1)->number, serial);
    }

    void longLabelIsCutOnACharacterBoundary()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"long.wks"_s);
        auto writer = orv::writers::makeDataWriter('W');
        QVERIFY(writer->begin(target, columnsNamed({u"T"_s})));
        // 237 ASCII bytes, then a three-byte character across the 238-byte limit.
        QVERIFY(writer->writeRow({QString(QString(237, u'x') + u"€uro"_s)}));
        QVERIFY(writer->finish());
        const orv::test::WksSheet s = orv::test::readWks(target);
        QCOMPARE(s.error, QString());
        // The euro sign's three bytes would run to byte 240, past the limit. The cut therefore
        // falls before it and leaves the 237 x's rather than part of a character.
        QCOMPARE(s.cell(0, 1)->text, QByteArray(237, 'x'));
    }

    // With the header, 8191 data rows make 8192 rows and fit; 8192 data rows make one too many.
    void rowLimit_data()
    {
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<bool>("fits");
        QTest::newRow("8,192 rows with the header") << 8191 << true;
        QTest::newRow("8,193 rows with the header") << 8192 << false;
    }

    void rowLimit()
    {
        QFETCH(int, dataRows);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"limit.wks"_s);
        {
            // A file from an earlier run sits at the target, so the test can see that a failed
            // write leaves it as it was.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("previous run");
        }
        auto writer = orv::writers::makeDataWriter('W');
        QVERIFY(writer->begin(target, columnsNamed({u"N"_s, u"T"_s})));
        bool ok = true;
        // Stops at the first failed call; the failure may come from writeRow or from finish.
        for (int i = 0; i < dataRows && ok; ++i)
            ok = writer->writeRow({qint64(i), u"r"_s});
        if (ok)
            ok = writer->finish();
        QCOMPARE(ok, fits);
        // Either way, only the target remains in the directory.
        QCOMPARE(entries(dir.path()), QStringList{u"limit.wks"_s});
        if (!fits) {
            QCOMPARE(writer->errorString(),
                     u"The worksheet format holds at most 8,192 rows; the report has more."_s);
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("previous run")); // never a cut sheet
            return;
        }
        const orv::test::WksSheet s = orv::test::readWks(target);
        QCOMPARE(s.error, QString());
        // The last row index is 8191. Its value is i = 8190, because data rows start at i = 0 in
        // row 1.
        QCOMPARE(s.rangeLastRow, 8191);
        QVERIFY(s.cell(0, 8191));
        QCOMPARE(s.cell(0, 8191)->number, 8190.0);
    }

    void columnLimit()
    {
        QTemporaryDir dir;
        QStringList names;
        // 257 columns, one past the limit.
        for (int i = 0; i < 257; ++i)
            names << u"C%1"_s.arg(i);
        auto writer = orv::writers::makeDataWriter('W');
        // begin itself fails, and no file is created.
        QVERIFY(!writer->begin(dir.filePath(u"wide.wks"_s), columnsNamed(names)));
        QCOMPARE(writer->errorString(),
                 u"The worksheet format holds at most 256 columns; the report has more."_s);
        QCOMPARE(entries(dir.path()), QStringList());
        // Dropping one column leaves 256, which the same writer accepts on a second begin; the
        // last column index is then 255.
        names.removeLast();
        QVERIFY(writer->begin(dir.filePath(u"wide.wks"_s), columnsNamed(names)));
        QVERIFY(writer->finish());
        QCOMPARE(orv::test::readWks(dir.filePath(u"wide.wks"_s)).rangeLastColumn, 255);
    }
};

QTEST_APPLESS_MAIN(TestWksWriter)
#include "tst_wkswriter.moc"
