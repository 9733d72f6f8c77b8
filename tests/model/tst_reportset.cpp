#include "appsettings.h"
#include "recordingprompter.h"
#include "recordingview.h"
#include "reportset.h"
#include "setfileprompts.h"

#include <QTest>

using namespace orv;

class TestReportSet final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newSetClearsItemsButKeepsSetTexts();
    void newItemDefaults_data();
    void newItemDefaults();
    void storageGrowsInStepsOfFive();
    void listCommandsCopyWholeItems();
    void newItemStopsAtTheLimit();
};

void TestReportSet::newSetClearsItemsButKeepsSetTexts()
{
    AppSettings settings;
    test::RecordingPrompter prompter;
    test::RecordingView view;
    ReportSet set(settings, prompter, &view);
    QVERIFY(set.NewItem());
    set.item(0).RI_REPORT = QStringLiteral("Old");
    set.FilePath = QStringLiteral("/sets/a.ovs");
    set.ReadOnly = true;
    set.OpenReadOnly = true;
    set.Instructions = QStringLiteral("Read me||twice");
    set.DisplayInstructions = u'Y';
    set.TimerDate = QStringLiteral("12/31/26");
    set.TimerTime = QStringLiteral("10:00 pm");
    view.calls.clear();

    set.NewSet();

    QCOMPARE(set.ItemCount, 0);
    QCOMPARE(set.CurrentItem, -1);
    QCOMPARE(set.FilePath, QStringLiteral("Untitled.ovs"));
    QVERIFY(!set.Changed);
    QVERIFY(!set.ReadOnly);
    QCOMPARE(set.capacity(), 6);
    QCOMPARE(set.item(0), ReportItem{});
    // The set-level texts and the read-only request belong to the user, not to the file.
    QVERIFY(set.OpenReadOnly);
    QCOMPARE(set.Instructions, QStringLiteral("Read me||twice"));
    QCOMPARE(set.DisplayInstructions, QChar(u'Y'));
    QCOMPARE(set.TimerDate, QStringLiteral("12/31/26"));
    QCOMPARE(set.TimerTime, QStringLiteral("10:00 pm"));
    QCOMPARE(view.calls, (QStringList{QStringLiteral("clearList"), QStringLiteral("disableTimer"),
                                      QStringLiteral("clearFields"), QStringLiteral("caption"),
                                      QStringLiteral("enable"), QStringLiteral("indicators")}));
    QVERIFY(prompter.prompts.isEmpty());
}

void TestReportSet::newItemDefaults_data()
{
    QTest::addColumn<QString>("defaultDataSource");
    QTest::newRow("no default data source") << QString();
    QTest::newRow("default data source") << QStringLiteral("Sales DSN");
}

void TestReportSet::newItemDefaults()
{
    QFETCH(QString, defaultDataSource);
    AppSettings settings;
    settings.DefaultDataSource = defaultDataSource;
    test::RecordingPrompter prompter;
    test::RecordingView view;
    ReportSet set(settings, prompter, &view);

    QVERIFY(set.NewItem());
    QVERIFY(set.NewItem());

    QCOMPARE(set.ItemCount, 2);
    QCOMPARE(set.CurrentItem, 1);
    QVERIFY(set.Changed);
    ReportItem expected;
    expected.RI_PRINTER = 'P';
    expected.RI_QUERY = 'S';
    expected.DataSource = defaultDataSource;
    QCOMPARE(set.item(0), expected);
    QCOMPARE(set.item(1), expected);
    QCOMPARE(view.calls.count(QStringLiteral("appendRow")), 2);
    QCOMPARE(view.calls.count(QStringLiteral("clearFields")), 2);
}

void TestReportSet::storageGrowsInStepsOfFive()
{
    AppSettings settings;
    test::RecordingPrompter prompter;
    ReportSet set(settings, prompter);
    for (int i = 0; i < 6; ++i) {
        QVERIFY(set.NewItem());
        set.item(i).Description = QString::number(i);
    }
    QCOMPARE(set.capacity(), 6);
    QVERIFY(set.NewItem());
    QCOMPARE(set.capacity(), 11);
    for (int i = 0; i < 5; ++i)
        QVERIFY(set.NewItem());
    QCOMPARE(set.capacity(), 16);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(set.item(i).Description, QString::number(i));
}

void TestReportSet::listCommandsCopyWholeItems()
{
    AppSettings settings;
    test::RecordingPrompter prompter;
    ReportSet set(settings, prompter);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(set.NewItem());
        ReportItem &it = set.item(i);
        it.Description = QString::number(i);
        it.Join[7] = {u"A" + QString::number(i), QStringLiteral("T")};
        it.Parameter[9] = {u"P" + QString::number(i), QStringLiteral("V")};
    }
    const ReportItem first = set.item(0);
    const ReportItem last = set.item(2);

    set.moveItem(0, 2);
    QCOMPARE(set.item(2), first);
    set.removeItem(0);
    QCOMPARE(set.ItemCount, 2);
    QCOMPARE(set.item(0), last);
    QCOMPARE(set.item(1), first);
    QCOMPARE(set.item(2), ReportItem{});
}

void TestReportSet::newItemStopsAtTheLimit()
{
    AppSettings settings;
    test::RecordingPrompter prompter;
    ReportSet set(settings, prompter);
    set.EnsureItemCapacity(ReportSet::kMaxItems - 1);
    set.ItemCount = ReportSet::kMaxItems - 1;
    QVERIFY(set.NewItem());
    QCOMPARE(set.ItemCount, ReportSet::kMaxItems);
    QCOMPARE(set.CurrentItem, ReportSet::kMaxItems - 1);
    set.Changed = false;

    QVERIFY(!set.NewItem());
    QCOMPARE(set.ItemCount, ReportSet::kMaxItems);
    QCOMPARE(set.CurrentItem, ReportSet::kMaxItems - 1);
    QVERIFY(!set.Changed);
    QCOMPARE(prompter.texts(), QStringList{tooManyItemsMessage()});
    QCOMPARE(prompter.prompts.at(0).icon, PromptIcon::Exclamation);
}

QTEST_GUILESS_MAIN(TestReportSet)
#include "tst_reportset.moc"
