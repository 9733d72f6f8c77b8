#include "appsettings.h"
#include "legacyset.h"
#include "recordingprompter.h"
#include "recordingview.h"
#include "reportset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstring>

using namespace orv;

namespace {

// A small writer of the older format: blank-padded fields, little-endian numbers.
class LegacyWriter
{
public:
    explicit LegacyWriter(const QByteArray &version = "Version 1.0", const QByteArray &date = "",
                          const QByteArray &time = "", char flag = 'N')
    {
        m_bytes = QByteArray(kLegacySlot, ' ');
        put(m_bytes, 0, 15, version);
        put(m_bytes, 15, 8, date);
        put(m_bytes, 23, 8, time);
        m_bytes[31] = flag;
    }

    static QByteArray record(const ReportItem &it, const QByteArray &rawName = {})
    {
        QByteArray r(kLegacySlot, ' ');
        put(r, 0, 50, it.DataSource.toLatin1());
        put(r, 50, 50, it.DataBaseName.toLatin1());
        put(r, 100, 30, rawName.isNull() ? it.RI_REPORT.toLatin1() : rawName);
        put(r, 130, 80, it.RI_LIBRARY.toLatin1());
        put(r, 210, 30, it.Description.toLatin1());
        put(r, 240, 50, it.RI_MASTER.toLatin1());
        put(r, 290, 100, it.Printer.toLatin1());
        put(r, 390, 80, it.RI_OUTFILE.toLatin1());
        putInt(r, 471, -1);
        putInt(r, 473, it.RI_PRINTER);
        putDouble(r, 475, it.RI_BEGPAGE);
        putDouble(r, 483, it.RI_ENDPAGE);
        putDouble(r, 493, it.RI_COPIES);
        put(r, 501, 254, it.RI_FILTER.toLatin1());
        putInt(r, 755, it.RI_QUERY);
        putInt(r, 757, it.RI_DISPERR);
        putInt(r, 759, it.RI_STATUS);
        for (int j = 0; j < ReportItem::kJoinCount; ++j) {
            put(r, 761 + j * 60, 10, it.Join[j].alias.toLatin1());
            put(r, 771 + j * 60, 50, it.Join[j].table.toLatin1());
        }
        for (int p = 0; p < ReportItem::kParameterCount; ++p) {
            put(r, 1241 + p * 120, 20, it.Parameter[p].name.toLatin1());
            put(r, 1261 + p * 120, 100, it.Parameter[p].value.toLatin1());
        }
        put(r, 2441, 40, it.RI_WPTR.toLatin1());
        put(r, 2481, 40, it.RI_WPORT.toLatin1());
        put(r, 2521, 30, it.RI_WTITLE.toLatin1());
        put(r, 2551, 3, "\r\n\x1a");
        return r;
    }

    LegacyWriter &add(const QByteArray &record)
    {
        m_bytes += record;
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    static void put(QByteArray &r, int offset, int length, const QByteArray &text)
    {
        std::memcpy(r.data() + offset, text.constData(),
                    size_t(qMin<qsizetype>(length, text.size())));
    }
    static void putInt(QByteArray &r, int offset, std::int16_t v)
    {
        qToLittleEndian<qint16>(v, r.data() + offset);
    }
    static void putDouble(QByteArray &r, int offset, double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian<quint64>(bits, r.data() + offset);
    }

    QByteArray m_bytes;
};

ReportItem legacyItem(const QString &name)
{
    ReportItem it;
    it.DataSource = u"DS " + name;
    it.DataBaseName = QStringLiteral("db");
    it.RI_REPORT = name;
    it.RI_LIBRARY = QStringLiteral("/lib/reports.toml");
    it.Description = u"About " + name;
    it.RI_MASTER = QStringLiteral("MASTER");
    it.Printer = QStringLiteral("Office");
    it.RI_OUTFILE = QStringLiteral("/out/x.csv");
    it.RI_PRINTER = 'C';
    it.RI_BEGPAGE = 1;
    it.RI_ENDPAGE = ReportItem::kAbsentPage;
    it.RI_COPIES = 2;
    it.RI_FILTER = QStringLiteral("AMT > 0");
    it.RI_QUERY = 'O';
    it.RI_DISPERR = -1;
    it.RI_STATUS = ReportItem::kAbsentFlag;
    it.Join[0] = {QStringLiteral("CUST"), QStringLiteral("CUSTOMERS")};
    it.Join[2] = {QStringLiteral("ORD"), QStringLiteral("ORDERS")}; // a gap at 1
    it.Parameter[0] = {QStringLiteral("Region"), QStringLiteral("West")};
    it.Parameter[9] = {QStringLiteral("Last"), QStringLiteral("10")};
    it.RI_WPTR = QStringLiteral("wp");
    it.RI_WPORT = QStringLiteral("LPT1:");
    it.RI_WTITLE = QStringLiteral("wt");
    return it;
}

QString oldFormatMessage(const QString &title)
{
    return title + QStringLiteral("  is in Orvanta 1.0 format.\r\rChanges will be saved in the "
                                  "current version's format.");
}

} // namespace

class TestLegacySet final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsItemsSkippingBlankRecords_data();
    void readsItemsSkippingBlankRecords();
    void headerOnlyGivesAnEmptySetUnderTheFileName();
    void scheduleTakenOnlyWhenValid_data();
    void scheduleTakenOnlyWhenValid();
    void recordCutShortEndsTheReading();
    void gapsInJoinsComeBackPackedAfterSave();
    void cp1252Texts();

private:
    QString write(const QByteArray &bytes);
    QTemporaryDir m_dir;
    AppSettings m_settings;
    test::RecordingPrompter m_prompter;
};

void TestLegacySet::init()
{
    m_prompter.prompts.clear();
}

QString TestLegacySet::write(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("old.ovs"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

void TestLegacySet::readsItemsSkippingBlankRecords_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("1.0") << QByteArray("Version 1.0");
    QTest::newRow("0.5") << QByteArray("Version 0.5");
}

void TestLegacySet::readsItemsSkippingBlankRecords()
{
    QFETCH(QByteArray, version);
    const ReportItem a = legacyItem(QStringLiteral("Alpha"));
    const ReportItem b = legacyItem(QStringLiteral("Beta"));
    const ReportItem c = legacyItem(QStringLiteral("Gamma"));
    const QByteArray bytes = LegacyWriter(version, "", "", 'Y')
                                 .add(LegacyWriter::record(a))
                                 .add(LegacyWriter::record(ReportItem{}))              // blank
                                 .add(LegacyWriter::record(b, QByteArray("\0Zed", 4))) // zero name
                                 .add(LegacyWriter::record(b))
                                 .add(LegacyWriter::record(c))
                                 .bytes();
    const QString path = write(bytes);
    test::RecordingView view;
    ReportSet set(m_settings, m_prompter, &view);
    const ReportSet::OpenResult opened = set.OpenReportSet(path, QStringLiteral("old.ovs"));
    QVERIFY(opened);

    QCOMPARE(opened.outcome, ReportSet::OpenOutcome::Opened);
    QCOMPARE(set.ItemCount, 3);
    QCOMPARE(set.item(0), a);
    QCOMPARE(set.item(1), b);
    QCOMPARE(set.item(2), c);
    QCOMPARE(set.CurrentItem, 0);
    QCOMPARE(set.FilePath, path);
    QVERIFY(!set.Changed);
    QVERIFY(!set.ReadOnly);
    // Older files are held, but without a lock.
    QVERIFY(set.SetFile.isOpen());
    QVERIFY(!set.SetFile.isLocked());
    QCOMPARE(m_prompter.texts(), QStringList{oldFormatMessage(QStringLiteral("old.ovs"))});
    QCOMPARE(m_prompter.prompts.at(0).icon, PromptIcon::Information);
    // The display flag opens the instructions window before the old-format message.
    QVERIFY(view.calls.contains(QStringLiteral("instructions")));
}

void TestLegacySet::headerOnlyGivesAnEmptySetUnderTheFileName()
{
    const QString path = write(LegacyWriter().bytes());
    ReportSet set(m_settings, m_prompter);
    const ReportSet::OpenResult opened = set.OpenReportSet(path, QStringLiteral("old.ovs"));
    QVERIFY(opened);
    QCOMPARE(opened.outcome, ReportSet::OpenOutcome::Opened);
    QCOMPARE(set.ItemCount, 0);
    QCOMPARE(set.CurrentItem, -1);
    QCOMPARE(set.FilePath, path);
}

void TestLegacySet::scheduleTakenOnlyWhenValid_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("expectedDate");
    QTest::addColumn<QString>("expectedTime");
    QTest::newRow("valid, as it stands")
        << QByteArray("1/2/03") << QByteArray("9:15 pm") << QStringLiteral("1/2/03  ")
        << QStringLiteral("9:15 pm ");
    QTest::newRow("blank keeps the old values")
        << QByteArray() << QByteArray() << QStringLiteral("kept") << QStringLiteral("kept too");
    QTest::newRow("invalid date keeps them")
        << QByteArray("13/45/99") << QByteArray("10:00 am") << QStringLiteral("kept")
        << QStringLiteral("kept too");
}

void TestLegacySet::scheduleTakenOnlyWhenValid()
{
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QFETCH(QString, expectedDate);
    QFETCH(QString, expectedTime);
    const QString path = write(LegacyWriter("Version 1.0", date, time).bytes());
    ReportSet set(m_settings, m_prompter);
    set.TimerDate = QStringLiteral("kept");
    set.TimerTime = QStringLiteral("kept too");
    QVERIFY(set.OpenReportSet(path, QStringLiteral("old.ovs")));
    QCOMPARE(set.TimerDate, expectedDate);
    QCOMPARE(set.TimerTime, expectedTime);
}

void TestLegacySet::recordCutShortEndsTheReading()
{
    const ReportItem a = legacyItem(QStringLiteral("Alpha"));
    QByteArray bytes =
        LegacyWriter().add(LegacyWriter::record(a)).add(LegacyWriter::record(a)).bytes();
    bytes.chop(1000);
    const QString path = write(bytes);
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.OpenReportSet(path, QStringLiteral("old.ovs")));
    QCOMPARE(set.ItemCount, 1);
    QCOMPARE(set.item(0), a);
    QCOMPARE(m_prompter.texts(), QStringList{oldFormatMessage(QStringLiteral("old.ovs"))});

    // A file cut inside the header is no item at all, and still no crash.
    m_prompter.prompts.clear();
    QVERIFY(set.OpenReportSet(write("Version 0.5    01/0"), QStringLiteral("old.ovs")));
    QCOMPARE(set.ItemCount, 0);
}

void TestLegacySet::gapsInJoinsComeBackPackedAfterSave()
{
    const ReportItem a = legacyItem(QStringLiteral("Alpha"));
    const QString path = write(LegacyWriter().add(LegacyWriter::record(a)).bytes());
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.OpenReportSet(path, QStringLiteral("old.ovs")));
    QCOMPARE(set.item(0).Join[1], JoinEntry{});
    QCOMPARE(set.item(0).Join[2].alias, QStringLiteral("ORD"));

    QVERIFY(set.SaveSet(set.FilePath));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readLine().startsWith("FileVersion::Version 1.1 SQL"));
    f.close();

    ReportSet back(m_settings, m_prompter);
    QVERIFY(back.OpenReportSet(path, QStringLiteral("old.ovs")));
    ReportItem packed = a;
    packed.Join[1] = a.Join[2];
    packed.Join[2] = {};
    packed.Parameter[1] = a.Parameter[9];
    packed.Parameter[9] = {};
    packed.RI_ENDPAGE = 0; // absent values are not written
    packed.RI_STATUS = 0;
    QCOMPARE(back.item(0), packed);
}

void TestLegacySet::cp1252Texts()
{
    ReportItem a = legacyItem(QStringLiteral("Alpha"));
    QByteArray record = LegacyWriter::record(a);
    const QByteArray description = QByteArray("Caf\xe9 \x80").leftJustified(30, ' ');
    std::memcpy(record.data() + 210, description.constData(), 30);
    const QString path = write(LegacyWriter().add(record).bytes());
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.OpenReportSet(path, QStringLiteral("old.ovs")));
    QCOMPARE(set.item(0).Description, QStringLiteral("Café €"));
}

QTEST_GUILESS_MAIN(TestLegacySet)
#include "tst_legacyset.moc"
