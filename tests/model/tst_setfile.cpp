#include "appsettings.h"
#include "pathhelpers.h"
#include "recordingprompter.h"
#include "recordingview.h"
#include "reportset.h"
#include "setfileevent.h"
#include "setfileprompts.h"
#include "setformat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace orv;
using namespace Qt::StringLiterals;

using ItemChange = std::function<void(ReportItem &)>;
Q_DECLARE_METATYPE(ItemChange)
Q_DECLARE_METATYPE(ReportSet::OpenOutcome)

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

const QByteArray kHead = "FileVersion::Version 1.1 SQL\r\n";

// An item with every field set to a value the writer and reader must keep.
ReportItem fullItem()
{
    ReportItem it;
    it.DataSource = QStringLiteral("Sales DSN");
    it.UserName = QStringLiteral("clerk");
    it.Password = QStringLiteral("p@ss w0rd!~{}");
    it.DataBaseName = QStringLiteral("salesdb");
    it.RI_REPORT = QStringLiteral("Monthly Totals");
    it.RI_LIBRARY = QStringLiteral("/srv/reports/totals.toml");
    it.Description = QStringLiteral("Ventes – été");
    it.RI_MASTER = QStringLiteral("ORDERS2");
    it.Printer = QStringLiteral("PDF");
    it.RI_OUTFILE = QStringLiteral("/tmp/out file.txt");
    it.RI_PRINTER = ' ';
    it.RI_BEGPAGE = 2.5;
    it.RI_ENDPAGE = 10;
    it.RI_COPIES = 3;
    it.RI_FILTER = QStringLiteral("AMT > 0 .AND. STATE = 'CA'");
    it.RI_QUERY = 'C';
    it.AdvancedFilter = 1;
    it.RI_DISPERR = -1;
    it.RI_STATUS = -1;
    for (int j = 0; j < ReportItem::kJoinCount; ++j)
        it.Join[j] = {u"AL" + QString::number(j), u"TABLE" + QString::number(j)};
    for (int p = 0; p < ReportItem::kParameterCount; ++p)
        it.Parameter[p] = {u"Name" + QString::number(p), u"Value " + QString::number(p)};
    it.RI_WPTR = QStringLiteral("wptr");
    it.RI_WPORT = QStringLiteral("LPT1:");
    it.RI_WTITLE = QStringLiteral("title");
    return it;
}

} // namespace

class TestSetFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void writesTheExampleFileByteForByte();
    void roundTripKeepsEveryField();
    void writerLines_data();
    void writerLines();
    void timerForms_data();
    void timerForms();
    void twoDigitYears_data();
    void twoDigitYears();
    void readerValues_data();
    void readerValues();
    void readerFailures_data();
    void readerFailures();
    void readFailureLine_data();
    void readFailureLine();
    void readsCp1252AndUtf8();
    void fileWithTooManyItems();
    void getFieldName_data();
    void getFieldName();
    void scrambledPasswordsStayReadable();
    void fifoDoesNotHang();
    void notHeldSaysWhy_data();
    void notHeldSaysWhy();
    void scrambleTextIsReversibleAndSafe_data();
    void scrambleTextIsReversibleAndSafe();
    void passwordSurvivesSaveAndOpen_data();
    void passwordSurvivesSaveAndOpen();
    void pathHelpers_data();
    void pathHelpers();
    void shortenPath_data();
    void shortenPath();
    void saveReplacesAtomicallyAndHoldsTheFile();
    void saveIntoMissingFolderFails();
    void missingFileLeavesTheSetAlone();

private:
    QTemporaryDir m_dir;
    AppSettings m_settings;
    test::RecordingPrompter m_prompter;
};

void TestSetFile::init()
{
    m_prompter.prompts.clear();
    m_settings = AppSettings{};
}

void TestSetFile::writesTheExampleFileByteForByte()
{
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.NewItem());
    ReportItem &it = set.item(0);
    it.RI_REPORT = QStringLiteral("Monthly Totals");
    it.RI_LIBRARY = QStringLiteral("C:\\Reports\\Totals");
    it.Description = QStringLiteral("Monthly Totals");
    it.Parameter[0] = {QStringLiteral("Region"), QStringLiteral("West")};

    const QString path = m_dir.filePath(QStringLiteral("example.ovs"));
    QVERIFY(set.SaveSet(path));
    QCOMPARE(readBytes(path), readBytes(QStringLiteral(ORVANTA_TESTDATA "/model/example.ovs")));
    QVERIFY(m_prompter.prompts.isEmpty());
    QCOMPARE(set.FilePath, path);
    QVERIFY(!set.Changed);
    QCOMPARE(m_settings.RecentFiles, QStringList{path});

    ReportSet back(m_settings, m_prompter);
    const ReportSet::OpenResult opened = back.OpenReportSet(
        QStringLiteral(ORVANTA_TESTDATA "/model/example.ovs"), QStringLiteral("example.ovs"));
    QVERIFY(opened);
    QCOMPARE(opened.outcome, ReportSet::OpenOutcome::Opened);
    QCOMPARE(back.ItemCount, 1);
    QCOMPARE(back.item(0), set.item(0));
}

void TestSetFile::roundTripKeepsEveryField()
{
    ReportSet set(m_settings, m_prompter);
    set.TimerDate = QStringLiteral("12/31/2000");
    set.TimerTime = QStringLiteral("22:05");
    set.Instructions = QStringLiteral("Line one||Line two");
    set.DisplayInstructions = u'N';
    QVERIFY(set.NewItem());
    set.item(0) = fullItem();
    // Absent values are not written and come back as the empty place's zeros.
    QVERIFY(set.NewItem());
    ReportItem &absent = set.item(1);
    absent.RI_PRINTER = ReportItem::kAbsentCode;
    absent.RI_QUERY = ReportItem::kAbsentCode;
    absent.RI_BEGPAGE = ReportItem::kAbsentPage;
    absent.RI_ENDPAGE = ReportItem::kAbsentPage;
    absent.RI_DISPERR = ReportItem::kAbsentFlag;
    absent.RI_STATUS = ReportItem::kAbsentFlag;
    QVERIFY(set.NewItem()); // a new item as made by the model

    const QString path = m_dir.filePath(QStringLiteral("round.ovs"));
    QVERIFY(set.SaveSet(path));
    set.SetFile.close(); // else the second set finds the file held, as another user would
    test::RecordingView view;
    ReportSet back(m_settings, m_prompter, &view);
    back.Instructions = QStringLiteral("stale");
    QVERIFY(back.OpenReportSet(path, QStringLiteral("round.ovs")));
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(back.ItemCount, 3);
    QCOMPARE(back.CurrentItem, 0);
    QCOMPARE(back.item(0), fullItem());
    QCOMPARE(back.item(1), ReportItem{});
    QCOMPARE(back.item(2), set.item(2));
    QCOMPARE(back.TimerDate, QStringLiteral("12/31/00"));
    QCOMPARE(back.TimerTime, QStringLiteral("10:05 pm"));
    QCOMPARE(back.Instructions, set.Instructions);
    QCOMPARE(back.DisplayInstructions, QChar(u'N'));
    QCOMPARE(back.FilePath, path);
    QVERIFY(!back.Changed);
    QVERIFY(!back.ReadOnly);
    QVERIFY(view.calls.contains(QStringLiteral("fillBoxes 0")));
    QVERIFY(!view.calls.contains(QStringLiteral("instructions")));
}

void TestSetFile::writerLines_data()
{
    QTest::addColumn<ItemChange>("change");
    QTest::addColumn<QByteArray>("line");   // expected as a whole line
    QTest::addColumn<QByteArray>("absent"); // a key prefix that must not appear

    QTest::newRow("AdvancedFilter 1 in the print zone")
        << ItemChange([](ReportItem &it) { it.AdvancedFilter = 1; })
        << QByteArray("AdvancedFilter::             1 ") << QByteArray();
    QTest::newRow("AdvancedFilter negative")
        << ItemChange([](ReportItem &it) { it.AdvancedFilter = -12; })
        << QByteArray("AdvancedFilter::            -12 ") << QByteArray();
    QTest::newRow("AdvancedFilter 0 not written")
        << ItemChange([](ReportItem &) {}) << QByteArray() << QByteArray("AdvancedFilter");
    QTest::newRow("print to file is a blank")
        << ItemChange([](ReportItem &it) { it.RI_PRINTER = ' '; }) << QByteArray("RI_PRINTER:: ")
        << QByteArray();
    QTest::newRow("copies 0 not written") << ItemChange([](ReportItem &it) { it.RI_COPIES = 0; })
                                          << QByteArray() << QByteArray("RI_COPIES");
    QTest::newRow("shortest plain decimal")
        << ItemChange([](ReportItem &it) { it.RI_COPIES = 0.1; }) << QByteArray("RI_COPIES::0.1")
        << QByteArray();
    QTest::newRow("large number stays plain")
        << ItemChange([](ReportItem &it) { it.RI_ENDPAGE = 1e20; })
        << QByteArray("RI_ENDPAGE::100000000000000000000") << QByteArray();
    QTest::newRow("filter usage that would read back empty")
        << ItemChange([](ReportItem &it) { it.RI_QUERY = '\n'; }) << QByteArray()
        << QByteArray("RI_QUERY");
    QTest::newRow("disperr yes") << ItemChange([](ReportItem &it) { it.RI_DISPERR = 5; })
                                 << QByteArray("RI_DISPERR::True") << QByteArray();
    QTest::newRow("status absent") << ItemChange([](ReportItem &it) { it.RI_STATUS = -2; })
                                   << QByteArray() << QByteArray("RI_STATUS");
    QTest::newRow("begin page absent") << ItemChange([](ReportItem &it) { it.RI_BEGPAGE = -1; })
                                       << QByteArray() << QByteArray("RI_BEGPAGE");
    // The key sequence is fixed: sets saved on one machine open on every other.
    QTest::newRow("password under its own key, scrambled")
        << ItemChange([](ReportItem &it) { it.Password = QStringLiteral("Tr0ub4dor&3"); })
        << QByteArray("Password2::bvk7dP4fZQGaXDI=") << QByteArray("Password::");
    QTest::newRow("join gap skipped") << ItemChange([](ReportItem &it) {
        it.Join[3] = {QStringLiteral("C"), QStringLiteral("CUST")};
    }) << QByteArray("Join::C::CUST") << QByteArray();
    QTest::newRow("line end inside a value cannot start a key")
        << ItemChange([](ReportItem &it) { it.Description = QStringLiteral("a\r\nRI_REPORT::x"); })
        << QByteArray("Description::a  RI_REPORT::x") << QByteArray();
}

void TestSetFile::writerLines()
{
    QFETCH(ItemChange, change);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, absent);
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.NewItem());
    change(set.item(0));
    const QList<QByteArray> lines = writeSetText(set).split('\n');
    QList<QByteArray> stripped;
    for (const QByteArray &l : lines)
        stripped.append(l.endsWith('\r') ? l.chopped(1) : l);
    QCOMPARE(stripped.last(), QByteArray("SetEnd"));
    if (!line.isEmpty())
        QVERIFY2(stripped.contains(line), writeSetText(set).constData());
    if (!absent.isEmpty()) {
        for (const QByteArray &l : stripped)
            QVERIFY2(!l.startsWith(absent), l.constData());
    }
}

void TestSetFile::timerForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("isDate");
    QTest::newRow("four-digit year") << u"12/31/2000"_s << u"12/31/00"_s << true;
    QTest::newRow("leap day of 2000") << u"2/29/00"_s << u"02/29/00"_s << true;
    QTest::newRow("ISO date") << u"2026-01-05"_s << u"01/05/26"_s << true;
    QTest::newRow("not a date stays") << u"soon"_s << u"soon"_s << true;
    QTest::newRow("empty date") << QString() << QString() << true;
    QTest::newRow("24-hour time") << u"22:05"_s << u"10:05 pm"_s << false;
    QTest::newRow("midnight") << u"0:30"_s << u"12:30 am"_s << false;
    QTest::newRow("upper-case marker") << u"9:15 PM"_s << u"09:15 pm"_s << false;
}

void TestSetFile::timerForms()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, isDate);
    const QString once = isDate ? formatTimerDate(typed) : formatTimerTime(typed);
    QCOMPARE(once, written);
    QCOMPARE(isDate ? formatTimerDate(once) : formatTimerTime(once), written);
}

void TestSetFile::twoDigitYears_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("read");
    const QDate now(2026, 12, 14);
    QTest::newRow("2030 written by the set file") << now << u"12/31/30"_s << QDate(2030, 12, 31);
    QTest::newRow("this year") << now << u"12/31/26"_s << QDate(2026, 12, 31);
    QTest::newRow("49 years ahead") << now << u"1/1/75"_s << QDate(2075, 1, 1);
    QTest::newRow("50 years back") << now << u"1/1/76"_s << QDate(1976, 1, 1);
    QTest::newRow("leap day of 2000") << now << u"2/29/00"_s << QDate(2000, 2, 29);
    QTest::newRow("at the turn of a century")
        << QDate(2000, 1, 1) << u"12/31/99"_s << QDate(1999, 12, 31);
    QTest::newRow("window across a century")
        << QDate(2080, 6, 1) << u"1/1/29"_s << QDate(2129, 1, 1);
    QTest::newRow("window start across a century")
        << QDate(2080, 6, 1) << u"1/1/30"_s << QDate(2030, 1, 1);
}

void TestSetFile::twoDigitYears()
{
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(QDate, read);
    QCOMPARE(parseTimerDate(text, today), read);
    // What the file keeps (two digits) reads back as the same day.
    const QString written = formatTimerDate(read.toString(u"M/d/yyyy"_s), today);
    QCOMPARE(written.size(), 8);
    QCOMPARE(parseTimerDate(written, today), read);
}

void TestSetFile::readerValues_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ReportItem>("expected");

    ReportItem weekly;
    weekly.RI_REPORT = QStringLiteral("R");
    weekly.Description = QStringLiteral("Weekly");
    QTest::newRow("values lose their outer blanks")
        << QByteArray("RI_REPORT:: R \r\nDescription:: Weekly \r\n") << weekly;

    ReportItem blank;
    blank.RI_REPORT = QStringLiteral("R");
    blank.RI_PRINTER = ' ';
    QTest::newRow("empty destination is print to file")
        << QByteArray("RI_REPORT::R\r\nRI_PRINTER::   \r\n") << blank;

    ReportItem joins;
    joins.RI_REPORT = QStringLiteral("R");
    joins.Join[0] = {QStringLiteral("A"), QStringLiteral(" T1")};
    joins.Join[1] = {QStringLiteral("B"), QStringLiteral("T2")};
    joins.Parameter[0] = {QStringLiteral("P"), QString()};
    QTest::newRow("joins packed, empty ones passed over, third field lost")
        << QByteArray("RI_REPORT::R\r\nJoin:: A :: "
                      "T1::lost\r\nJoin::::X\r\nJoin::B::T2\r\nParameter::P\r\n")
        << joins;

    ReportItem flags;
    flags.RI_REPORT = QStringLiteral("R");
    flags.RI_DISPERR = -1;
    flags.RI_STATUS = 0;
    flags.AdvancedFilter = 2;
    QTest::newRow("yes/no as words or numbers, unknown keys ignored")
        << QByteArray("RI_REPORT::R\nRI_DISPERR::7\nRI_STATUS::false\nAdvancedFilter::   2 "
                      "\nRI_NOESC::True\nFoo::bar\n\n- - - -\n")
        << flags;

    ReportItem older;
    older.RI_REPORT = QStringLiteral("R");
    older.Password = QStringLiteral("Tr0ub4dor&3");
    QTest::newRow("password under the older key")
        << QByteArray("RI_REPORT::R\r\nPassword::F93-GKNMMS`\r\n") << older;

    ReportItem ended;
    ended.RI_REPORT = QStringLiteral("R");
    QTest::newRow("nothing after SetEnd is read")
        << QByteArray("RI_REPORT::R\r\nSetEnd\r\nRI_REPORT::S\r\n") << ended;
}

void TestSetFile::readerValues()
{
    QFETCH(QByteArray, body);
    QFETCH(ReportItem, expected);
    const QString path = m_dir.filePath(QStringLiteral("values.ovs"));
    writeBytes(path, kHead + body);
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.OpenReportSet(path, QStringLiteral("values.ovs")));
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(set.ItemCount, 1);
    QCOMPARE(set.item(0), expected);
    set.SetFile.close(); // its lock would make the next open read-only, with a message

    // The same through the reading that keeps no items (--show).
    ReportSet unkept(m_settings, m_prompter);
    unkept.keepItems = false;
    QVERIFY(unkept.OpenReportSet(path, QStringLiteral("values.ovs")));
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(unkept.ItemCount, 1);
    QList<ReportItem> items;
    QVERIFY(unkept.forEachItem([&items](const ReportItem &item) { items << item; }));
    QCOMPARE(items, QList<ReportItem>{expected});
}

void TestSetFile::readerFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ReportSet::OpenOutcome>("outcome");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<int>("items");

    using O = ReportSet::OpenOutcome;
    const QString error = QStringLiteral("Error opening file.");
    const QString unrecognized = QStringLiteral("Unrecognized file format.");
    QByteArray joins = kHead + "RI_REPORT::R\r\n";
    for (int j = 0; j < 9; ++j)
        joins += "Join::A" + QByteArray::number(j) + "::T\r\n";
    QByteArray parameters = kHead + "RI_REPORT::R\r\n";
    for (int p = 0; p < 11; ++p)
        parameters += "Parameter::P" + QByteArray::number(p) + "::V\r\n";

    QTest::newRow("empty file") << QByteArray() << O::OpenFailed << error << 0;
    QTest::newRow("ninth join") << joins << O::ReadFailed << error << 0;
    QTest::newRow("eleventh parameter") << parameters << O::ReadFailed << error << 0;
    QTest::newRow("RI_QUERY empty")
        << kHead + QByteArray("RI_REPORT::R\r\nRI_QUERY::\r\n") << O::ReadFailed << error << 0;
    QTest::newRow("Description before RI_REPORT")
        << kHead + QByteArray("Description::D\r\nRI_REPORT::R\r\n") << O::ReadFailed << error << 0;
    QTest::newRow("page not a number")
        << kHead + QByteArray("RI_REPORT::R\r\nRI_BEGPAGE::two\r\n") << O::ReadFailed << error << 0;
    QTest::newRow("AdvancedFilter past 16 bits")
        << kHead + QByteArray("RI_REPORT::R\r\nAdvancedFilter::40000\r\n") << O::ReadFailed << error
        << 0;
    QTest::newRow("yes/no neither") << kHead + QByteArray("RI_REPORT::R\r\nRI_STATUS::maybe\r\n")
                                    << O::ReadFailed << error << 0;
    QTest::newRow("stored password not Base64")
        << kHead + QByteArray("RI_REPORT::R\r\nPassword2::abc def\r\n") << O::ReadFailed << error
        << 0;
    QTest::newRow("stored password not UTF-8") // the bytes FF FF once unscrambled
        << kHead + QByteArray("RI_REPORT::R\r\nPassword2::GYY=\r\n") << O::ReadFailed << error << 0;
    QTest::newRow("code past 16 bits")
        << kHead + QByteArray("RI_REPORT::R\r\nRI_QUERY::\xef\xbd\x98\r\n") << O::ReadFailed
        << error << 0;
    QTest::newRow("first line unrecognised")
        << QByteArray("Hello\r\nRI_REPORT::R\r\n") << O::Unrecognized << unrecognized << 0;
    QTest::newRow("version line with X")
        << QByteArray("FileVersion::Version 1.1 SQLX\r\nRI_REPORT::R") << O::Unrecognized
        << unrecognized << 0;
    QTest::newRow("random bytes") << QByteArray("\x00\xff\x13\x80\n::::\n", 9) << O::Unrecognized
                                  << unrecognized << 0;
    QTest::newRow("leading blank is fine")
        << QByteArray(" ") + kHead + QByteArray("RI_REPORT::R\r\nSetEnd") << O::Opened << QString()
        << 1;
    QTest::newRow("no SetEnd, lone LF")
        << QByteArray("FileVersion::Version 1.1 SQL\nRI_REPORT::R\nRI_REPORT::S") << O::Opened
        << QString() << 2;
    QTest::newRow("join before the first item with no value")
        << kHead + QByteArray("Join::\r\nRI_REPORT::R") << O::Opened << QString() << 1;
}

void TestSetFile::readerFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(ReportSet::OpenOutcome, outcome);
    QFETCH(QString, message);
    QFETCH(int, items);

    const QString path = m_dir.filePath(QStringLiteral("broken.ovs"));
    writeBytes(path, content);
    // Also with the reading that keeps no items (--show): the same outcome and message.
    for (const bool keep : {true, false}) {
        init();
        ReportSet set(m_settings, m_prompter);
        set.keepItems = keep;
        const ReportSet::OpenResult opened = set.OpenReportSet(path, QStringLiteral("broken.ovs"));
        const bool result = bool(opened);

        QCOMPARE(opened.outcome, outcome);
        QCOMPARE(m_prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(set.ItemCount, items);
        QVERIFY(!set.Changed);
        if (outcome == ReportSet::OpenOutcome::Opened) {
            QCOMPARE(set.FilePath, path);
            int handedOut = 0;
            QVERIFY(set.forEachItem([&handedOut](const ReportItem &) { ++handedOut; }));
            QCOMPARE(handedOut, items);
            continue;
        }
        QCOMPARE(set.FilePath, QStringLiteral("Untitled.ovs"));
        QCOMPARE(set.CurrentItem, -1);
        QCOMPARE(m_settings.RecentFiles, QStringList());
        // Only a failure of the opening itself answers no and lets go of the file.
        QCOMPARE(result, outcome != ReportSet::OpenOutcome::OpenFailed);
        QCOMPARE(set.SetFile.isOpen(), outcome != ReportSet::OpenOutcome::OpenFailed);
        const PromptIcon icon =
            message == u"Error opening file." ? PromptIcon::Exclamation : PromptIcon::Information;
        QCOMPARE(m_prompter.prompts.at(0).icon, icon);
        QCOMPARE(m_prompter.prompts.at(0).title, QStringLiteral("Orvanta"));
    }
}

// The line that failed comes with the outcome (the message stays "Error opening file.").
void TestSetFile::readFailureLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");

    QByteArray joins = kHead + "RI_REPORT::R\r\n";
    for (int j = 0; j < 9; ++j)
        joins += "Join::A" + QByteArray::number(j) + "::T\r\n";
    QTest::newRow("ninth join") << joins << 11;
    QTest::newRow("Description before RI_REPORT")
        << kHead + QByteArray("TimerDate::01/02/03\r\nDescription::D\r\nRI_REPORT::R\r\n") << 3;
    QTest::newRow("page not a number, LF ends")
        << QByteArray("FileVersion::Version 1.1 SQL\nRI_REPORT::R\nRI_BEGPAGE::two\n") << 3;
    QTest::newRow("line past the longest")
        << kHead +
               "RI_REPORT::R\r\nDescription::" + QByteArray(int(SetFileHandle::kMaxLineSize), 'x') +
               "\r\n"
        << 3;
    QTest::newRow("empty file: no line") << QByteArray() << 0;
}

void TestSetFile::readFailureLine()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    const QString path = m_dir.filePath(QStringLiteral("line.ovs"));
    writeBytes(path, content);
    ReportSet set(m_settings, m_prompter);
    const ReportSet::OpenResult opened = set.OpenReportSet(path, QStringLiteral("line.ovs"));
    QCOMPARE(opened.failedLine, line);
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Error opening file.")});
    QCOMPARE(setFilePrompt(SetFileEvent{SetFileEvent::Kind::ReadFailed, path, line}).text,
             QStringLiteral("Error opening file."));
}

void TestSetFile::readsCp1252AndUtf8()
{
    const QString expected = QStringLiteral("Café € “x”");
    const QByteArray cp1252 = "Caf\xe9 \x80 \x93x\x94";
    for (const QByteArray &bytes : {cp1252, expected.toUtf8()}) {
        const QString path = m_dir.filePath(QStringLiteral("enc.ovs"));
        writeBytes(path, kHead + "RI_REPORT::R\r\nDescription::" + bytes + "\r\nSetEnd");
        ReportSet set(m_settings, m_prompter);
        QVERIFY(set.OpenReportSet(path, QStringLiteral("enc.ovs")));
        QCOMPARE(set.item(0).Description, expected);
        set.SetFile.close();
        ReportSet unkept(m_settings, m_prompter);
        unkept.keepItems = false;
        QVERIFY(unkept.OpenReportSet(path, QStringLiteral("enc.ovs")));
        QString description;
        QVERIFY(
            unkept.forEachItem([&](const ReportItem &item) { description = item.Description; }));
        QCOMPARE(description, expected);
        unkept.SetFile.close();
        // Written back as UTF-8 whatever it came in.
        QVERIFY(set.SaveSet(path));
        QVERIFY(readBytes(path).contains(QByteArray("Description::" + expected.toUtf8() + "\r\n")));
    }
    QVERIFY(m_prompter.prompts.isEmpty());
}

void TestSetFile::fileWithTooManyItems()
{
    QByteArray content = kHead;
    content.reserve(content.size() + 15 * (ReportSet::kMaxItems + 1));
    for (int i = 0; i <= ReportSet::kMaxItems; ++i)
        content += "RI_REPORT::R\r\n";
    const QString path = m_dir.filePath(QStringLiteral("huge.ovs"));
    writeBytes(path, content);
    ReportSet set(m_settings, m_prompter);
    QCOMPARE(set.OpenReportSet(path, QStringLiteral("huge.ovs")).outcome,
             ReportSet::OpenOutcome::TooManyItems);
    QCOMPARE(m_prompter.texts(), QStringList{tooManyItemsMessage()});
    QCOMPARE(set.ItemCount, 0);
    QCOMPARE(set.FilePath, QStringLiteral("Untitled.ovs"));

    // One fewer is exactly the limit, and it is read whole.
    m_prompter.prompts.clear();
    content.chop(int(qstrlen("RI_REPORT::R\r\n")));
    writeBytes(path, content);
    const ReportSet::OpenResult opened = set.OpenReportSet(path, QStringLiteral("huge.ovs"));
    QVERIFY(opened);
    QCOMPARE(opened.outcome, ReportSet::OpenOutcome::Opened);
    QCOMPARE(int(set.ItemCount), ReportSet::kMaxItems);
    QVERIFY(m_prompter.prompts.isEmpty());
}

void TestSetFile::getFieldName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rest");
    QTest::newRow("first marker") << u"Join::A::T::x"_s << u"Join"_s << u"A::T::x"_s;
    QTest::newRow("no marker") << u"- - - - 1 - - - -"_s << u"- - - - 1 - - - -"_s << QString();
    QTest::newRow("marker at the end") << u"Key::"_s << u"Key"_s << QString();
    QTest::newRow("single colon is no marker") << u"a:b"_s << u"a:b"_s << QString();
}

void TestSetFile::getFieldName()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QFETCH(QString, rest);
    QCOMPARE(GetFieldName(line, u"::"), field);
    QCOMPARE(line, rest);
}

void TestSetFile::scrambledPasswordsStayReadable()
{
    // Set files in use hold passwords scrambled this way: the key sequence must never change.
    QCOMPARE(ScrambleText(u"Tr0ub4dor&3"_s, ScrambleDirection::Scramble), u"F93-GKNMMS`"_s);
    QCOMPARE(ScrambleText(u"F93-GKNMMS`"_s, ScrambleDirection::Unscramble), u"Tr0ub4dor&3"_s);
}

void TestSetFile::fifoDoesNotHang()
{
    const QString path = m_dir.filePath(u"pipe.ovs"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.NewItem());
    const ReportSet::OpenResult opened = set.OpenReportSet(path, u"pipe.ovs"_s);
    QVERIFY(!opened);
    // Said at once, and the set in hand stays as for a missing file.
    QCOMPARE(m_prompter.texts(), QStringList{path + u" is a named pipe, not a report set file."_s});
    QCOMPARE(m_prompter.prompts.at(0).icon, PromptIcon::Information);
    QCOMPARE(opened.outcome, ReportSet::OpenOutcome::OpenFailed);
    QCOMPARE(set.FilePath, u"Untitled.ovs"_s);
    QCOMPARE(set.ItemCount, 1);
}

// The handle keeps why it could not open the file as values; the message is worded from them.
void TestSetFile::notHeldSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tail"); // after the path; empty: the system's words alone
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("missing") << u"missing.ovs"_s << QString() << int(ENOENT);
    QTest::newRow("named pipe") << u"unheld-pipe.ovs"_s
                                << u" is a named pipe, not a report set file."_s << 0;
    QTest::newRow("folder") << u"folder.ovs"_s << u" is a folder, not a report set file."_s << 0;
}

void TestSetFile::notHeldSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, tail);
    QFETCH(int, errorNumber);
    const QString path = m_dir.filePath(name);
    if (name == u"unheld-pipe.ovs")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (name == u"folder.ovs")
        QVERIFY(QDir(m_dir.path()).mkdir(name));
    SetFileHandle handle;
    QVERIFY(!handle.open(path, true));
    QCOMPARE(handle.errorNumber(), errorNumber);
    const SetFileEvent event{SetFileEvent::Kind::NotHeld, path, 0, handle.errorNumber(),
                             handle.fileMode()};
    const Prompt prompt = setFilePrompt(event);
    QCOMPARE(prompt.text,
             tail.isEmpty() ? QString::fromLocal8Bit(std::strerror(errorNumber)) : path + tail);
    QCOMPARE(prompt.icon, PromptIcon::None);
}

void TestSetFile::scrambleTextIsReversibleAndSafe_data()
{
    QTest::addColumn<QString>("password");
    QString printable;
    for (char16_t c = u'!'; c <= u'~'; ++c)
        printable += QChar(c);
    QTest::newRow("every printable character") << printable;
    QTest::newRow("colons apart") << QStringLiteral("a:b:c:d:e:f:g");
    QTest::newRow("inner blanks") << QStringLiteral("x y  z");
    QTest::newRow("same letter repeated") << QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    QTest::newRow("beyond ASCII") << QStringLiteral("pässwörd€");
    QTest::newRow("long") << QString(600, u'~');
}

void TestSetFile::scrambleTextIsReversibleAndSafe()
{
    QFETCH(QString, password);
    const QString scrambled = ScrambleText(password, ScrambleDirection::Scramble);
    QCOMPARE(scrambled.size(), password.size());
    QVERIFY(scrambled != password);
    QVERIFY(!scrambled.contains(u"::"));
    QCOMPARE(trimBlanks(scrambled), QStringView(scrambled));
    QVERIFY(!scrambled.contains(u'\r') && !scrambled.contains(u'\n'));
    QCOMPARE(ScrambleText(scrambled, ScrambleDirection::Unscramble), password);
}

void TestSetFile::passwordSurvivesSaveAndOpen_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("leading blank") << u" secret"_s;
    QTest::newRow("trailing blank") << u"secret "_s;
    QTest::newRow("only blanks") << u"   "_s;
    QTest::newRow("marker inside") << u"ab::cd"_s;
    QTest::newRow("marker alone") << u"::"_s;
    QTest::newRow("colon alone") << u":"_s;
    QTest::newRow("colon inside") << u"a:b"_s;
    QTest::newRow("beyond ASCII") << u"pässwörd-ü"_s;
    QTest::newRow("beyond the BMP") << u"key 🔑 €"_s;
    QTest::newRow("byte order mark first") << u"﻿bom"_s;
    QTest::newRow("tab") << u"\t"_s;
    QTest::newRow("line ends inside") << u"one\r\ntwo\nthree"_s;
    QTest::newRow("50 characters") << u"Correct-Horse battery:staple::0123456789 !\"#$%&'()"_s;
    QTest::newRow("one letter repeated") << QString(40, u'a');
}

// Whatever the password holds, the file keeps it exactly and shows none of it: the value
// holds only printable ASCII without blank or colon (the reader would cut or trim there,
// and the older form left those and every letter beyond ASCII as they were) and no run of
// the password's characters.
void TestSetFile::passwordSurvivesSaveAndOpen()
{
    QFETCH(QString, password);
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.NewItem());
    set.item(0).RI_REPORT = u"R"_s;
    set.item(0).Password = password;
    const QString path = m_dir.filePath(u"password.ovs"_s);
    QVERIFY(set.SaveSet(path));
    set.SetFile.close();

    ReportSet back(m_settings, m_prompter);
    QVERIFY(back.OpenReportSet(path, u"password.ovs"_s));
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(back.item(0).Password, password);

    const QString text = QString::fromUtf8(readBytes(path));
    QVERIFY2(!text.contains(u"\r\nPassword::"_s), qPrintable(text));
    const qsizetype at = text.indexOf(u"\r\nPassword2::"_s);
    QCOMPARE(at >= 0, !password.isEmpty());
    if (at >= 0) {
        const qsizetype start = at + qstrlen("\r\nPassword2::");
        const QString stored = text.mid(start, text.indexOf(u"\r\n"_s, start) - start);
        QVERIFY(!stored.isEmpty());
        for (const QChar c : stored)
            QVERIFY2(c.unicode() > u' ' && c.unicode() < 0x7f && c != u':', qPrintable(stored));
        // Two characters can meet by chance in the stored alphabet; three in a row do not.
        for (qsizetype i = 0; i + 3 <= password.size(); ++i)
            QVERIFY2(!stored.contains(password.mid(i, 3)),
                     qPrintable(password.mid(i, 3) + u" in "_s + stored));
    }
}

void TestSetFile::pathHelpers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("title");
    QTest::newRow("several dots") << u"/sets/Month.end.ovs"_s << u"/sets"_s << u"Month"_s
                                  << u"end.ovs"_s << u"Month.end.ovs"_s;
    QTest::newRow("no dot") << u"/sets/Monthly"_s << u"/sets"_s << u"Monthly"_s << u""_s
                            << u"Monthly."_s;
    QTest::newRow("bare name") << u"Untitled.ovs"_s << u""_s << u"Untitled"_s << u"ovs"_s
                               << u"Untitled.ovs"_s;
    QTest::newRow("only separator first")
        << u"/a.ovs"_s << u""_s << u"/a"_s << u"ovs"_s << u"/a.ovs"_s;
    QTest::newRow("extension trimmed")
        << u"/s/x. ovs "_s << u"/s"_s << u"x"_s << u"ovs"_s << u"x.ovs"_s;
}

void TestSetFile::pathHelpers()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, baseName);
    QFETCH(QString, extension);
    QFETCH(QString, title);
    const SplitPathResult parts = SplitPath(path);
    QCOMPARE(parts.folder, folder);
    QCOMPARE(parts.baseName, baseName);
    QCOMPARE(parts.extension, extension);
    QCOMPARE(GetFileTitle(path), title);
}

void TestSetFile::shortenPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("example") << u"C:/Program Files/Reports/Sets/Daily.ovs"_s << 30
                             << u"C:/.../Reports/Sets/Daily.ovs"_s;
    QTest::newRow("exactly the limit")
        << u"/home/user/Daily.ovs"_s << 20 << u"/home/user/Daily.ovs"_s;
    QTest::newRow("no tail fits") << u"C:/VeryLongFolderName/x.ovs"_s << 10 << u"C:/..."_s;
    QTest::newRow("blanks trimmed first") << u"  /a/b.ovs  "_s << 8 << u"/a/b.ovs"_s;
}

void TestSetFile::shortenPath()
{
    QFETCH(QString, path);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QCOMPARE(ShortenPath(path, limit), expected);
}

void TestSetFile::saveReplacesAtomicallyAndHoldsTheFile()
{
    const QString path = m_dir.filePath(QStringLiteral("held.ovs"));
    writeBytes(path, "old content");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ReportSet set(m_settings, m_prompter);
    set.ReadOnly = true;
    set.Changed = true;
    QVERIFY(set.SaveSet(path));
    QVERIFY(readBytes(path).startsWith(kHead));
    QVERIFY(!set.ReadOnly);
    QVERIFY(!set.Changed);
    QVERIFY(set.SetFile.isOpen());
    QVERIFY(set.SetFile.isLocked());
    QCOMPARE(QFile::permissions(path) & 0x7077,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // No temporary file is left beside the set.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("ORV*")}, QDir::Files), QStringList());
}

void TestSetFile::saveIntoMissingFolderFails()
{
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.NewItem());
    QVERIFY(!set.SaveSet(m_dir.filePath(QStringLiteral("no/such/folder/x.ovs"))));
    QCOMPARE(m_prompter.texts(),
             QStringList{u"The folder "_s + m_dir.filePath(u"no/such/folder"_s) +
                         u" does not exist."_s});
    QCOMPARE(m_prompter.prompts.at(0).icon, PromptIcon::Information);
    QCOMPARE(set.FilePath, QStringLiteral("Untitled.ovs"));
    QVERIFY(set.Changed);
}

void TestSetFile::missingFileLeavesTheSetAlone()
{
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.NewItem());
    const QString path = m_dir.filePath(QStringLiteral("gone.ovs"));
    QVERIFY(set.OpenReportSet(path, QStringLiteral("gone.ovs")));
    QCOMPARE(m_prompter.texts(), QStringList{path + u"\r\nFile not found."});
    QCOMPARE(m_prompter.prompts.at(0).icon, PromptIcon::Information);
    QCOMPARE(set.ItemCount, 1);
    QVERIFY(set.Changed);
    // A folder is not a set file either.
    QVERIFY(!FileExists(m_dir.path()));
    QVERIFY(PathExists(m_dir.path()));
    QVERIFY(!FileExists(QString()));
}

QTEST_GUILESS_MAIN(TestSetFile)
#include "tst_setfile.moc"
