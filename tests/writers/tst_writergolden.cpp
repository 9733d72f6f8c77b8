// Each writer's output for one fixed data set, compared byte for byte with the files in
// tests/data/writers. A change that alters the bytes on purpose regenerates them with
// ORVANTA_UPDATE_GOLDEN=1 (then read the diff before committing it).

#include "datawriter.h"
#include "reportrtfwriter.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using orv::writers::CellAlign;
using orv::writers::Column;
using orv::writers::ColumnType;

namespace {

// ORVANTA_TESTDATA is a string literal joined to "/writers/", so the name is looked up in the
// writers folder of the test data.
QString goldenPath(const QString &name)
{
    return QStringLiteral(ORVANTA_TESTDATA "/writers/") + name;
}

// A file that cannot be opened reads as empty, so the callers' isEmpty checks catch a missing file
// and an empty one alike.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each column is name, heading, type, width and a last value that is 2 only for AMOUNT; the report
// test reuses the heading and the width.
QList<Column> goldenColumns()
{
    return {{u"ID"_s, u"Id"_s, ColumnType::Number, 6, 0},
            {u"CUSTOMER.NAME"_s, u"Customer"_s, ColumnType::Text, 20, 0},
            {u"AMOUNT"_s, u"Amount"_s, ColumnType::Number, 10, 2},
            {u"ORDERED"_s, u"Ordered"_s, ColumnType::Date, 10, 0},
            {u"PAID"_s, u"Paid"_s, ColumnType::Logical, 4, 0}};
}

// Between them the rows hold a leap day, a non-ASCII name with braces, a backslash, negative
// numbers, and a null in every column except ID.
QList<QVariantList> goldenRows()
{
    return {{qint64(1), u"Ångström {AB}"_s, 1234.5, QDate(2024, 2, 29), true},
            {qint64(70000), u"Bo \\ Ko"_s, -0.25, QVariant(), false},
            {qint64(-3), QVariant(), QVariant(), QDate(1999, 12, 31), QVariant()}};
}

} // namespace

class TestWriterGolden final : public QObject
{
    Q_OBJECT

private:
    // One folder serves every test of the case and is removed along with the object.
    QTemporaryDir m_dir;

    // With the default mask, replacing zero bytes at offset 0 changes nothing and the whole files
    // are compared. With ORVANTA_UPDATE_GOLDEN set, the produced bytes overwrite the golden file
    // and the test is skipped before any comparison.
    void compareWithGolden(const QString &produced, const QString &golden, qsizetype maskFrom = 0,
                           qsizetype maskLength = 0)
    {
        QByteArray bytes = readAll(produced);
        // Checked before the update branch, so an empty output can never become a golden file.
        QVERIFY(!bytes.isEmpty());
        if (qEnvironmentVariableIsSet("ORVANTA_UPDATE_GOLDEN")) {
            QFile out(goldenPath(golden));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            QSKIP("golden file written");
        }
        // A missing golden file reads as empty and fails with its path in the message.
        QByteArray expected = readAll(goldenPath(golden));
        QVERIFY2(!expected.isEmpty(), qPrintable(goldenPath(golden)));
        // Bytes that change with the day the file is written.
        bytes.replace(maskFrom, maskLength, QByteArray(maskLength, '\0'));
        // The same bytes are zeroed in both, so the date stored in the golden file does not
        // matter.
        expected.replace(maskFrom, maskLength, QByteArray(maskLength, '\0'));
        QCOMPARE(bytes, expected);
    }

    // The writer gets the golden columns and then each golden row in order; if finish fails, its
    // errorString goes into the test message.
    void writeData(char code, const QString &target)
    {
        auto writer = orv::writers::makeDataWriter(code);
        QVERIFY(writer->begin(target, goldenColumns()));
        for (const QVariantList &row : goldenRows())
            QVERIFY(writer->writeRow(row));
        QVERIFY2(writer->finish(), qPrintable(writer->errorString()));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // One row per data writer code, each with the name of its golden file.
    void dataWriters_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<QString>("golden");
        QTest::newRow("DBF") << 'X' << u"orders.dbf"_s;
        QTest::newRow("merge RTF") << 'M' << u"orders-merge.rtf"_s;
        QTest::newRow("WKS") << 'W' << u"orders.wks"_s;
    }

    void dataWriters()
    {
        QFETCH(char, code);
        QFETCH(QString, golden);
        const QString target = m_dir.filePath(golden);
        writeData(code, target);
        // Only the DBF output is masked, at bytes 1 to 3; the other formats are compared whole.
        if (code == 'X')
            compareWithGolden(target, golden, 1, 3); // the last-update date
        else
            compareWithGolden(target, golden);
    }

    // Builds the report columns from the golden columns, with Number columns right-aligned. It
    // then writes two pages of one preformatted row each, every cell taking its column's
    // alignment, and adds a totals row only on page 2.
    void reportRtf()
    {
        const QString target = m_dir.filePath(u"orders-report.rtf"_s);
        orv::writers::ReportRtfWriter writer;
        QList<orv::writers::ReportColumn> columns;
        for (const Column &c : goldenColumns())
            columns << orv::writers::ReportColumn{c.heading, c.width,
                                                  c.type == ColumnType::Number ? CellAlign::Right
                                                                               : CellAlign::Left};
        QVERIFY(writer.begin(target, u"Orders of Ångström"_s));
        const QList<QList<QString>> pages{
            {u"1"_s, u"Ångström {AB}"_s, u"1,234.50"_s, u"29/02/2024"_s, u"Yes"_s},
            {u"70,000"_s, u"Bo \\ Ko"_s, u"-0.25"_s, QString(), u"No"_s}};
        // Numbers the pages from 1 and also selects page 2 for the totals row.
        int number = 1;
        for (const QList<QString> &texts : pages) {
            QVERIFY(writer.beginPage(number, {u"Page %1"_s.arg(number)}));
            QVERIFY(writer.headings(columns));
            QList<orv::writers::ReportCell> cells;
            for (int i = 0; i < texts.size(); ++i)
                cells << orv::writers::ReportCell{texts.at(i), columns.at(i).align};
            QVERIFY(writer.row(cells));
            if (number == 2)
                QVERIFY(
                    writer.totals({{u"Total"_s}, {}, {u"1,234.25"_s, CellAlign::Right}, {}, {}}));
            QVERIFY(writer.endPage());
            ++number;
        }
        QVERIFY(writer.finish());
        // Compared without a mask, since nothing in this output is masked.
        compareWithGolden(target, u"orders-report.rtf"_s);
    }
};

QTEST_APPLESS_MAIN(TestWriterGolden)
#include "tst_writergolden.moc"
