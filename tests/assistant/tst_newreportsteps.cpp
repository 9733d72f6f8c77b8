// The "new report" steps without a window, over a fake host.
#include "fakehost.h"
#include "newreportsteps.h"

#include <QTest>

using namespace orv::test;
using Step = NewReportSteps::Step;

Q_DECLARE_METATYPE(NewReportSteps::Step)

class TestNewReportSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aWalkThroughMakesTheHostsReport();
    void faultsStayOnTheirStep_data();
    void faultsStayOnTheirStep();
    void hostFaultsAtFinishGoBackToTheirStep_data();
    void hostFaultsAtFinishGoBackToTheirStep();
    void suggestedNameIsNewInTheLibrary();
    void earlierAnswersDropLaterOnes();
};

void TestNewReportSteps::aWalkThroughMakesTheHostsReport()
{
    FakeHost host = FakeHost::demo();
    NewReportSteps steps(host);
    steps.setDataSource(QStringLiteral(" demo.sqlite "));
    steps.setLogin({QStringLiteral("ann"), QStringLiteral("secret")});
    QVERIFY(steps.next());
    QCOMPARE(steps.tables(), (QStringList{QStringLiteral("CUSTOMERS"), QStringLiteral("ORDERS")}));
    steps.setTable(QStringLiteral("orders"));
    QVERIFY(steps.next());
    QCOMPARE(steps.fields(), host.catalog[QStringLiteral("demo.sqlite")][QStringLiteral("ORDERS")]);
    steps.setFields({QStringLiteral("AMT"), QStringLiteral("ORDNO"), QStringLiteral("STATE"),
                     QStringLiteral("NOPE")});
    steps.moveField(2, 0);
    QCOMPARE(steps.fields(), (QStringList{QStringLiteral("STATE"), QStringLiteral("AMT"),
                                          QStringLiteral("ORDNO")}));
    QVERIFY(steps.next());
    steps.setGroup(QStringLiteral("STATE"));
    QVERIFY(steps.next());
    steps.setTotal(QStringLiteral("ORDNO"), Total::Count);
    steps.setTotal(QStringLiteral("AMT"), Total::Sum);
    QVERIFY(steps.next());
    QCOMPARE(steps.step(), Step::Title);
    QCOMPARE(steps.name(), QStringLiteral("Orders")); // suggested
    steps.setTitle(QStringLiteral("Orders by state"));
    const auto report = steps.finish();
    QVERIFY2(report, qPrintable(steps.error()));

    QCOMPARE(host.requests.size(), 1);
    const NewReportRequest &r = host.requests.first();
    QCOMPARE(r.name, QStringLiteral("Orders"));
    QCOMPARE(r.dataSource, QStringLiteral("demo.sqlite"));
    QCOMPARE(r.table, QStringLiteral("orders"));
    QCOMPARE(r.fields, steps.fields());
    QCOMPARE(r.group, QStringLiteral("STATE"));
    // In the columns' order, whatever order they were given in.
    QCOMPARE(r.totals, (QList<std::pair<QString, Total>>{{QStringLiteral("AMT"), Total::Sum},
                                                         {QStringLiteral("ORDNO"), Total::Count}}));
    QCOMPARE(r.title, QStringLiteral("Orders by state"));
    // The login reaches every catalog call, and nothing of it the report.
    QVERIFY(!host.loginsSeen.isEmpty());
    for (const QString &user : std::as_const(host.loginsSeen))
        QCOMPARE(user, QStringLiteral("ann"));
    QCOMPARE(report->name, QStringLiteral("Orders"));
    QVERIFY(!report->dataSource.contains(u"secret"));
}

// Each row: the answers up to a step, and where the walk stops with what message.
void TestNewReportSteps::faultsStayOnTheirStep_data()
{
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Step>("stopsAt");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::addColumn<bool>("hostAsked");  // the catalog was read for the faulty step

    const QStringList all;
    QTest::newRow("no data source")
        << ""
        << "" << all << "" << Step::DataSource << "Name the data source" << false;
    QTest::newRow("password in the address")
        << "postgresql://ann:secret@db.example/sales"
        << "" << all << "" << Step::DataSource << "holds a password" << false;
    QTest::newRow("password in the options")
        << "postgresql://db.example/sales?password=x"
        << "" << all << "" << Step::DataSource << "holds a password" << false;
    QTest::newRow("unreadable source")
        << "locked.sqlite"
        << "" << all << "" << Step::DataSource << "database is locked" << true;
    QTest::newRow("source without tables")
        << "empty.sqlite"
        << "" << all << "" << Step::DataSource << "has no tables" << true;
    QTest::newRow("no table") << "demo.sqlite"
                              << "" << all << "" << Step::Table << "Choose the report's table"
                              << false;
    QTest::newRow("no fields") << "demo.sqlite"
                               << "ORDERS" << QStringList{QStringLiteral("-")} << "" << Step::Fields
                               << "at least one field" << false;
    QTest::newRow("name taken, other letter case")
        << "demo.sqlite"
        << "ORDERS" << all << "monthly SALES" << Step::Title << "named 'Monthly Sales' already"
        << false;
    QTest::newRow("blank name") << "demo.sqlite"
                                << "ORDERS" << all << "  " << Step::Title << "needs a name"
                                << false;
}

void TestNewReportSteps::faultsStayOnTheirStep()
{
    QFETCH(QString, dataSource);
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    QFETCH(QString, name);
    QFETCH(Step, stopsAt);
    QFETCH(QString, message);
    QFETCH(bool, hostAsked);

    FakeHost host = FakeHost::demo();
    host.failingSources[QStringLiteral("locked.sqlite")] = QStringLiteral("database is locked");
    host.catalog[QStringLiteral("empty.sqlite")] = {};
    ReportDefinition existing;
    existing.name = QStringLiteral("Monthly Sales");
    host.lib << existing;

    NewReportSteps steps(host);
    steps.setDataSource(dataSource);
    while (steps.step() < stopsAt) {
        QVERIFY2(steps.next(), qPrintable(steps.error()));
        if (steps.step() == Step::Table)
            steps.setTable(table);
        if (steps.step() == Step::Fields && !fields.isEmpty())
            steps.setFields(fields);
        if (steps.step() == Step::Title)
            steps.setName(name);
    }
    const int asked = int(host.loginsSeen.size());
    if (stopsAt == Step::Title)
        QVERIFY(!steps.finish());
    else
        QVERIFY(!steps.next());
    QCOMPARE(steps.step(), stopsAt);
    QVERIFY2(steps.error().contains(message), qPrintable(steps.error()));
    QCOMPARE(int(host.loginsSeen.size()) > asked, hostAsked);
    QVERIFY(host.requests.isEmpty());
}

// The host refuses at Finish what it accepted before (the source changed meanwhile): the
// assistant goes back to the step the fault belongs to, with the host's own message.
void TestNewReportSteps::hostFaultsAtFinishGoBackToTheirStep_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<Step>("expected");
    QTest::newRow("source gone") << 0 << Step::DataSource;
    QTest::newRow("table dropped") << 1 << Step::Table;
    QTest::newRow("column dropped") << 2 << Step::Fields;
    QTest::newRow("group column dropped") << 3 << Step::Groups;
    QTest::newRow("nothing found") << 4 << Step::Title;
}

void TestNewReportSteps::hostFaultsAtFinishGoBackToTheirStep()
{
    QFETCH(int, change);
    QFETCH(Step, expected);
    FakeHost host = FakeHost::demo();
    NewReportSteps steps(host);
    steps.setDataSource(QStringLiteral("demo.sqlite"));
    QVERIFY(steps.next());
    steps.setTable(QStringLiteral("ORDERS"));
    QVERIFY(steps.next());
    steps.setFields({QStringLiteral("ORDNO"), QStringLiteral("AMT")});
    QVERIFY(steps.next());
    steps.setGroup(QStringLiteral("STATE"));
    QVERIFY(steps.next());
    QVERIFY(steps.next());

    auto &orders = host.catalog[QStringLiteral("demo.sqlite")][QStringLiteral("ORDERS")];
    switch (change) {
    case 0:
        host.failingSources[QStringLiteral("demo.sqlite")] = QStringLiteral("file is gone");
        break;
    case 1:
        host.catalog[QStringLiteral("demo.sqlite")].remove(QStringLiteral("ORDERS"));
        break;
    case 2:
        orders.removeAll(QStringLiteral("AMT"));
        break;
    case 3:
        orders.removeAll(QStringLiteral("STATE"));
        break;
    }
    host.makeError = QStringLiteral("the host's own words");
    QVERIFY(!steps.finish());
    QCOMPARE(steps.step(), expected);
    QCOMPARE(steps.error(), QStringLiteral("the host's own words"));
}

void TestNewReportSteps::suggestedNameIsNewInTheLibrary()
{
    FakeHost host = FakeHost::demo();
    for (const char *name : {"orders", "Orders 2"}) {
        ReportDefinition r;
        r.name = QString::fromLatin1(name);
        host.lib << r;
    }
    NewReportSteps steps(host);
    steps.setDataSource(QStringLiteral("demo.sqlite"));
    QVERIFY(steps.next());
    steps.setTable(QStringLiteral("ORDERS"));
    QCOMPARE(steps.suggestedName(), QStringLiteral("Orders 3"));
}

void TestNewReportSteps::earlierAnswersDropLaterOnes()
{
    FakeHost host = FakeHost::demo();
    NewReportSteps steps(host);
    steps.setDataSource(QStringLiteral("demo.sqlite"));
    QVERIFY(steps.next());
    steps.setTable(QStringLiteral("ORDERS"));
    QVERIFY(steps.next());
    QVERIFY(steps.next());
    steps.setGroup(QStringLiteral("STATE"));
    steps.setTotal(QStringLiteral("AMT"), Total::Sum);
    // A field taken away takes its total with it.
    steps.setFields({QStringLiteral("ORDNO"), QStringLiteral("STATE")});
    QCOMPARE(steps.totalOf(QStringLiteral("AMT")), Total::None);
    // Going back to the same table keeps the answers; another table drops them.
    steps.back();
    steps.setTable(QStringLiteral("orders"));
    QCOMPARE(steps.group(), QStringLiteral("STATE"));
    steps.setTable(QStringLiteral("CUSTOMERS"));
    QVERIFY(steps.group().isEmpty());
    QVERIFY(steps.fields().isEmpty());
    steps.back();
    steps.setDataSource(QStringLiteral("other.sqlite"));
    QVERIFY(steps.table().isEmpty());
    QVERIFY(steps.tables().isEmpty());
}

QTEST_GUILESS_MAIN(TestNewReportSteps)
#include "tst_newreportsteps.moc"
