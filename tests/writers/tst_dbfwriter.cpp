/*
 * Writes DBF files through the data writer created by makeDataWriter('X') and reads them back with
 * the separate readDbf, checking the header, each field descriptor and the raw record bytes. The
 * write helper calls begin, writeRow for each row and finish in that order and returns the first
 * error text. All passing tests share one temporary directory kept for the whole test object, so
 * reused file names overwrite earlier files. The failure tests check the exact message and that no
 * file is left behind.
 */
#include "datawriter.h"
#include "dbfreader.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;
using orv::writers::Column;
using orv::writers::ColumnType;

Q_DECLARE_METATYPE(QList<orv::writers::Column>)

namespace {

// Only the name and type are set; every other Column member keeps its default.
Column column(const QString &name, ColumnType type)
{
    Column c;
    c.name = name;
    c.type = type;
    return c;
}

// Wraps each value in a row of its own, for one-column tables.
QList<QVariantList> singleColumn(const QVariantList &values)
{
    QList<QVariantList> rows;
    for (const QVariant &v : values)
        rows << QVariantList{v};
    return rows;
}

} // namespace

class TestDbfWriter final : public QObject
{
    Q_OBJECT

private:
    // Created with the test object and checked once in initTestCase.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes rows; returns the error text, empty on success.
    QString write(const QString &file, const QList<Column> &columns,
                  const QList<QVariantList> &rows)
    {
        // The writer for code 'X' is the one whose output readDbf reads below.
        auto writer = orv::writers::makeDataWriter('X');
        // Stops at the first failing call and returns that writer's message, so a later step never
        // runs after a failure.
        if (!writer->begin(path(file), columns))
            return writer->errorString();
        for (const QVariantList &row : rows) {
            if (!writer->writeRow(row))
                return writer->errorString();
        }
        if (!writer->finish())
            return writer->errorString();
        return QString();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void everyTypeWithNulls()
    {
        const QList<Column> columns{
            column(u"Name"_s, ColumnType::Text), column(u"Qty"_s, ColumnType::Number),
            column(u"Price"_s, ColumnType::Number), column(u"Shipped"_s, ColumnType::Date),
            column(u"Paid"_s, ColumnType::Logical)};
        // The third row puts an integer into Price, whose other values are reals, and nulls into
        // three columns.
        const QList<QVariantList> rows{
            {u"Ann"_s, qint64(5), 2.5, QDate(2024, 2, 29), true},
            {u"Bérénice"_s, qint64(-120), 10.25, QVariant(), false},
            {QVariant(), QVariant(), qint64(1234), QDate(1999, 12, 31), QVariant()},
        };
        QCOMPARE(write(u"types.dbf"_s, columns, rows), QString());

        const orv::test::DbfTable t = orv::test::readDbf(path(u"types.dbf"_s));
        QCOMPARE(t.error, QString());
        QCOMPARE(t.version, 0x03);
        const QDate today = QDate::currentDate();
        QCOMPARE(QDate(t.year, t.month, t.day), today);
        QCOMPARE(t.recordCount, 3u);

        QCOMPARE(t.fields.size(), 5);
        const QByteArray types = "CNNDL";
        // Each width is that of the longest value: text counts UTF-8 bytes, the integer 1234 gets
        // Price's two decimals, dates take 8 and logicals 1.
        const QList<int> widths{10, 4, 7, 8, 1}; // Bérénice is 10 bytes; 1234.00 is 7 characters
        const QList<int> decimals{0, 0, 2, 0, 0};
        const QList<QByteArray> names{"NAME", "QTY", "PRICE", "SHIPPED", "PAID"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(t.fields.at(i).name, names.at(i));
            QCOMPARE(t.fields.at(i).type, types.at(i));
            QCOMPARE(t.fields.at(i).length, widths.at(i));
            QCOMPARE(t.fields.at(i).decimals, decimals.at(i));
        }
        // Text is left-aligned and numbers right-aligned, each padded with spaces; a null date is
        // eight spaces, a null logical '?' and null text or numbers all spaces.
        const QList<QList<QByteArray>> expected{
            {"Ann       ", "   5", "   2.50", "20240229", "T"},
            {"B\xC3\xA9r\xC3\xA9nice", "-120", "  10.25", "        ", "F"},
            {"          ", "    ", "1234.00", "19991231", "?"},
        };
        // Every record is written with the not-deleted flag, a space.
        QCOMPARE(t.deletionFlags, QList<char>(3, ' '));
        QCOMPARE(t.records, expected);
    }

    void emptyTableHasHeaderOnly()
    {
        QCOMPARE(write(u"empty.dbf"_s,
                       {column(u"A"_s, ColumnType::Text), column(u"N"_s, ColumnType::Number)}, {}),
                 QString());
        const orv::test::DbfTable t = orv::test::readDbf(path(u"empty.dbf"_s));
        QCOMPARE(t.error, QString());
        QCOMPARE(t.recordCount, 0u);
        QCOMPARE(t.fields.at(0).length, 1); // a field is never narrower than one character
        QCOMPARE(t.fields.at(1).length, 1);
    }

    void fieldNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Names are uppercased and cut to ten bytes.
        QTest::newRow("cut to ten")
            << QStringList{u"CustomerName"_s} << QList<QByteArray>{"CUSTOMERNA"};
        // A name that repeats after the cut loses letters to make room for a suffix, so it stays
        // ten bytes: CUSTOMER plus _1.
        QTest::newRow("same after the cut")
            << QStringList{u"CustomerName1"_s, u"CustomerName2"_s, u"CustomerName3"_s}
            << QList<QByteArray>{"CUSTOMERNA", "CUSTOMER_1", "CUSTOMER_2"};
        // Dots between alias and column become underscores.
        QTest::newRow("alias and column") << QStringList{u"ORDERS.AMOUNT"_s, u"o.Id"_s}
                                          << QList<QByteArray>{"ORDERS_AMO", "O_ID"};
        // Accented letters keep their base letter, while spaces and letters with no ASCII base
        // become underscores.
        QTest::newRow("accents and spaces") << QStringList{u"Prénom du client"_s, u"Größe"_s}
                                            << QList<QByteArray>{"PRENOM_DU_", "GRO_E"};
        // A leading digit is prefixed with F before the cut to ten.
        QTest::newRow("leading digit")
            << QStringList{u"2024 total"_s} << QList<QByteArray>{"F2024_TOTA"};
        // A name with nothing usable falls back to FIELD and then takes numbered suffixes like any
        // duplicate.
        QTest::newRow("nothing usable") << QStringList{u""_s, u"%%"_s, u"日本"_s}
                                        << QList<QByteArray>{"FIELD", "FIELD_1", "FIELD_2"};
        // Clashes are found after uppercasing, so ID repeats id; and Id_1 meets the ID_1 already
        // generated, so it gets a second suffix.
        QTest::newRow("case folds to one name") << QStringList{u"id"_s, u"ID"_s, u"Id_1"_s}
                                                << QList<QByteArray>{"ID", "ID_1", "ID_1_1"};
    }

    void fieldNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, expected);
        QList<Column> columns;
        QVariantList row;
        for (const QString &name : names) {
            columns << column(name, ColumnType::Text);
            row << u"x"_s;
        }
        QCOMPARE(write(u"names.dbf"_s, columns, {row}), QString());
        const orv::test::DbfTable t = orv::test::readDbf(path(u"names.dbf"_s));
        QCOMPARE(t.error, QString());
        QList<QByteArray> got;
        for (const orv::test::DbfField &f : t.fields)
            got << f.name;
        QCOMPARE(got, expected);
    }

    void textIsCutWithoutSplittingACharacter()
    {
        // 253 ASCII bytes and then a two-byte character across the 254-byte limit.
        const QString split = QString(253, u'a') + u"é and more"_s;
        const QString exact = QString(254, u'b');
        QCOMPARE(write(u"cut.dbf"_s, {column(u"T"_s, ColumnType::Text)},
                       singleColumn({split, exact, u"€"_s})),
                 QString());
        const orv::test::DbfTable t = orv::test::readDbf(path(u"cut.dbf"_s));
        QCOMPARE(t.error, QString());
        // Text fields stop at 254 bytes.
        QCOMPARE(t.fields.at(0).length, 254);
        // The two-byte character crossing the limit is dropped whole and the field is padded with
        // one space rather than holding half a character.
        QCOMPARE(t.records.at(0).at(0), QByteArray(253, 'a') + ' ');
        QCOMPARE(t.records.at(1).at(0), QByteArray(254, 'b'));
        QCOMPARE(t.records.at(2).at(0).trimmed(), QByteArray("\xE2\x82\xAC"));
    }

    void numberFields_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QList<QByteArray>>("cells");
        // Integers get no decimals, and the width is that of 100000.
        QTest::newRow("integers") << QVariantList{qint64(7), qint64(-42), qint64(100000)} << 6 << 0
                                  << QList<QByteArray>{"     7", "   -42", "100000"};
        // Decimals are the most any value needs (three for 12.345), and every value is formatted
        // with them.
        QTest::newRow("shortest decimals of the data")
            << QVariantList{0.1, 12.345, -3.0} << 6 << 3
            << QList<QByteArray>{" 0.100", "12.345", "-3.000"};
        // An integer beside reals takes their two decimals, giving 123456.00 at nine characters.
        QTest::newRow("integers beside reals") << QVariantList{qint64(123456), 0.75} << 9 << 2
                                               << QList<QByteArray>{"123456.00", "0.75"};
        // The sum of 0.1 and 0.2 needs more digits than allowed, so decimals stop at 15 and the
        // width is 17.
        QTest::newRow("decimals capped at 15")
            << QVariantList{0.1 + 0.2} << 17 << 15 << QList<QByteArray>{"0.300000000000000"};
        // Thirteen integer digits, a point and six decimals fill the 20-character limit, so
        // decimals are cut to six and the tiny value rounds to zero.
        QTest::newRow("decimals give way to width")
            << QVariantList{1234567890123.25, 0.0000001} << 20 << 6
            << QList<QByteArray>{"1234567890123.250000", "0.000000"};
        // Both extremes fit in 20 characters, the minimum's sign included.
        QTest::newRow("int64 extremes")
            << QVariantList{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}
            << 20 << 0 << QList<QByteArray>{"-9223372036854775808", " 9223372036854775807"};
        // Numeric text is trimmed and parsed, true counts as 1, and an empty string is a blank
        // cell.
        QTest::newRow("numeric text and logicals")
            << QVariantList{u" 12.5 "_s, true, u""_s} << 4 << 1
            << QList<QByteArray>{"12.5", " 1.0", "    "};
        // NaN and infinity are written blank, leaving 1 to set the width of one.
        QTest::newRow("not finite is blank")
            << QVariantList{qQNaN(), qInf(), 1.0} << 1 << 0 << QList<QByteArray>{" ", " ", "1"};
    }

    void numberFields()
    {
        QFETCH(QVariantList, values);
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(QList<QByteArray>, cells);
        QCOMPARE(
            write(u"numbers.dbf"_s, {column(u"N"_s, ColumnType::Number)}, singleColumn(values)),
            QString());
        const orv::test::DbfTable t = orv::test::readDbf(path(u"numbers.dbf"_s));
        QCOMPARE(t.error, QString());
        QCOMPARE(t.fields.at(0).type, 'N');
        QCOMPARE(t.fields.at(0).decimals, decimals);
        QCOMPARE(t.fields.at(0).length, width);
        QList<QByteArray> got;
        for (const auto &record : t.records)
            got << record.at(0);
        // The data rows list cells unpadded; padding them here to the field width keeps the table
        // short.
        for (QByteArray &c : cells)
            c = c.rightJustified(width, ' ');
        QCOMPARE(got, cells);
    }

    void badValuesFailWithoutAFile_data()
    {
        QTest::addColumn<ColumnType>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // Rows count from 1, and the null first row written below makes the bad value row 2.
        QTest::newRow("text in a number") << ColumnType::Number << QVariant(u"12 apples"_s)
                                          << u"Row 2, column V: \"12 apples\" is not a number."_s;
        // This message names no row, since it concerns the column's width.
        QTest::newRow("number too large")
            << ColumnType::Number << QVariant(1e25)
            << u"Column V holds a number too large for a DBF numeric field (at most 20 characters)."_s;
        QTest::newRow("not a date")
            << ColumnType::Date << QVariant(u"31/12/2024"_s)
            << u"Row 2, column V: \"31/12/2024\" is not a date between the years 1 and 9999."_s;
        QTest::newRow("not a logical")
            << ColumnType::Logical << QVariant(u"maybe"_s)
            << u"Row 2, column V: \"maybe\" is not a logical value (T or F)."_s;
    }

    void badValuesFailWithoutAFile()
    {
        QFETCH(ColumnType, type);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"bad.dbf"_s);
        auto writer = orv::writers::makeDataWriter('X');
        QVERIFY(writer->begin(target, {column(u"V"_s, type)}));
        // A null value is accepted for every type, so the bad value is always the second row.
        QVERIFY(writer->writeRow({QVariant()}));
        // The failure may come from writeRow or from finish; the test accepts either as long as
        // one fails.
        bool ok = writer->writeRow({value});
        if (ok)
            ok = writer->finish();
        QVERIFY(!ok);
        QCOMPARE(writer->errorString(), message);
        QVERIFY(!writer->finish()); // a failed writer stays failed
        QCOMPARE(writer->errorString(), message);
        // A fresh directory is used so that any leftover, hidden files included, would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void rowOfTheWrongLengthFails()
    {
        auto writer = orv::writers::makeDataWriter('X');
        QVERIFY(writer->begin(path(u"short.dbf"_s), {column(u"A"_s, ColumnType::Text),
                                                     column(u"B"_s, ColumnType::Text)}));
        // A short row fails at once, with rows counted from 1, and finish is never called.
        QVERIFY(!writer->writeRow({u"only one"_s}));
        QCOMPARE(writer->errorString(), u"Row 1 has 1 values for 2 columns."_s);
        // Nothing exists at the target after begin and a failed row.
        QVERIFY(!QFile::exists(path(u"short.dbf"_s)));
    }
};

// Runs without an application object; only files and the writer are involved.
QTEST_APPLESS_MAIN(TestDbfWriter)
#include "tst_dbfwriter.moc"
