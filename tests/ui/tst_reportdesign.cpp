// "Design Report...": the designer on the current item, and a rename carried into the set;
// the same for renames made in the designer of the runtime's report chooser.
#include "reportdesign.h"
#include "uitestfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

using namespace orv;
using namespace orv::test;
using namespace Qt::Literals::StringLiterals;

// Registers PromptAnswer with the meta-type system so it can serve as a QTest data column in
// carryRename_data.
Q_DECLARE_METATYPE(orv::PromptAnswer)

class TestReportDesign : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void itemsNamingReport_data();
    void itemsNamingReport();
    void collapseRenames();
    void carryRename_data();
    void carryRename();
    void swappedNamesSwapInTheSet();
    void runOpensTheCurrentItemsReport();
    void runWithoutDesignerSaysSo();
    void chooserRenamesAreCarriedAfterIt();

private:
    // Holds sales.toml and sub/link.toml for every test; the folder is removed when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // The working folder to restore in cleanupTestCase, since initTestCase moves it into m_dir.
    QString m_previous;
};

void TestReportDesign::initTestCase()
{
    // Relative names resolve against the current folder, as the runtime resolves them.
    m_previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    // Opening for writing creates an empty sales.toml; the file closes when library goes out of
    // scope.
    QFile library(QStringLiteral("sales.toml"));
    QVERIFY(library.open(QIODevice::WriteOnly));
    // sub/link.toml is a symbolic link to the absolute path of sales.toml, for the "through a
    // link" row.
    QVERIFY(
        QFile::link(m_dir.filePath(QStringLiteral("sales.toml")), QStringLiteral("sub/link.toml")));
}

void TestReportDesign::cleanupTestCase()
{
    QDir::setCurrent(m_previous);
}

// Item libraries are matched against the absolute path after resolving relative names, ".." and
// links; a library written in other letter case does not match. Report names match when trimmed
// and compared without regard to case, so " MONTHLY " counts. An empty library never matches.
void TestReportDesign::itemsNamingReport_data()
{
    QTest::addColumn<QString>("itemLibrary");
    QTest::addColumn<QString>("itemReport");
    QTest::addColumn<bool>("named");
    const QString absolute = m_dir.filePath(QStringLiteral("sales.toml"));
    QTest::newRow("same path") << absolute << "Monthly" << true;
    QTest::newRow("relative name") << "sales.toml"
                                   << "Monthly" << true;
    QTest::newRow("through a folder") << "sub/../sales.toml"
                                      << "Monthly" << true;
    QTest::newRow("through a link") << "sub/link.toml"
                                    << "Monthly" << true;
    QTest::newRow("report in other letter case") << absolute << " MONTHLY " << true;
    QTest::newRow("library in other letter case") << "SALES.toml"
                                                  << "Monthly" << false;
    QTest::newRow("other report") << absolute << "Weekly" << false;
    QTest::newRow("other library") << "other.toml"
                                   << "Monthly" << false;
    QTest::newRow("no library") << ""
                                << "Monthly" << false;
}

void TestReportDesign::itemsNamingReport()
{
    QFETCH(QString, itemLibrary);
    QFETCH(QString, itemReport);
    QFETCH(bool, named);
    WindowFixture f;
    f.fill({QStringLiteral("a"), QStringLiteral("b")});
    f.set.item(1).RI_LIBRARY = itemLibrary;
    f.set.item(1).RI_REPORT = itemReport;
    // Only item 1 is given the tested library and report, so at most index 1 can come back.
    const QList<int> expected = named ? QList<int>{1} : QList<int>{};
    QCOMPARE(orv::itemsNamingReport(f.set, m_dir.filePath(QStringLiteral("sales.toml")),
                                    QStringLiteral("Monthly")),
             expected);
}

void TestReportDesign::collapseRenames()
{
    const QString lib = m_dir.filePath(QStringLiteral("sales.toml"));
    // A→B then b→C (a relative library, other case) chain into one rename A→C. X→Y followed by Y→X
    // cancel each other out. The other.toml rename stays separate, so two entries remain.
    const QList<ReportRename> renames = {
        {lib, QStringLiteral("A"), QStringLiteral("B")},
        {QStringLiteral("sales.toml"), QStringLiteral("b"), QStringLiteral("C")},
        {lib, QStringLiteral("X"), QStringLiteral("Y")},
        {lib, QStringLiteral("Y"), QStringLiteral("X")},
        {QStringLiteral("other.toml"), QStringLiteral("C"), QStringLiteral("D")},
    };
    const QList<ReportRename> out = orv::collapseRenames(renames);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(0).oldName, QStringLiteral("A"));
    QCOMPARE(out.at(0).newName, QStringLiteral("C"));
    QCOMPARE(out.at(1).library, QStringLiteral("other.toml"));
}

void TestReportDesign::carryRename_data()
{
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<QStringList>("reports"); // afterwards
    QTest::addColumn<bool>("changed");
    QTest::newRow("yes") << PromptAnswer::Yes
                         << QStringList{u"By Month"_s, u"Weekly"_s, u"By Month"_s, u"Monthly"_s}
                         << true;
    QTest::newRow("no") << PromptAnswer::No
                        << QStringList{u"Monthly"_s, u"Weekly"_s, u"monthly"_s, u"Monthly"_s}
                        << false;
}

void TestReportDesign::carryRename()
{
    QFETCH(PromptAnswer, answer);
    QFETCH(QStringList, reports);
    QFETCH(bool, changed);
    WindowFixture f;
    f.fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // Items 0 and 2 name the report in sales.toml. Item 1 names another report, and item 3 names
    // the same report in another library, so the prompt speaks of 2 items.
    const QStringList before{u"Monthly"_s, u"Weekly"_s, u"monthly"_s, u"Monthly"_s};
    for (int i = 0; i < 4; ++i) {
        f.set.item(i).RI_LIBRARY =
            i == 3 ? QStringLiteral("other.toml") : QStringLiteral("sales.toml");
        f.set.item(i).RI_REPORT = before.at(i);
    }
    f.prompter.script = {answer};
    ReportDesignCommand command(f.logic);
    const int renamed =
        command.carryRename({m_dir.filePath(QStringLiteral("sales.toml")),
                             QStringLiteral("Monthly"), QStringLiteral("By Month")});
    // Yes renames both matching items, returns 2 and marks the set changed; No changes nothing and
    // returns 0 after the same single Yes/No prompt.
    QCOMPARE(renamed, changed ? 2 : 0);
    QCOMPARE(f.prompter.prompts.size(), 1);
    QVERIFY2(f.prompter.prompts.first().text.contains(u"the 2 items"),
             qPrintable(f.prompter.prompts.first().text));
    QCOMPARE(f.prompter.prompts.first().buttons, PromptButtons::YesNo);
    QStringList after;
    for (int i = 0; i < 4; ++i)
        after << f.set.item(i).RI_REPORT;
    QCOMPARE(after, reports);
    QCOMPARE(f.set.Changed, changed);

    // No item names the report: nothing is asked.
    f.prompter.prompts.clear();
    QCOMPARE(command.carryRename({QStringLiteral("sales.toml"), QStringLiteral("Yearly"),
                                  QStringLiteral("Annual")}),
             0);
    QVERIFY(f.prompter.prompts.isEmpty());
}

void TestReportDesign::swappedNamesSwapInTheSet()
{
    WindowFixture f;
    f.fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const QStringList before{u"Monthly"_s, u"Weekly"_s, u"Monthly"_s};
    for (int i = 0; i < 3; ++i) {
        f.set.item(i).RI_LIBRARY = QStringLiteral("sales.toml");
        f.set.item(i).RI_REPORT = before.at(i);
    }
    f.prompter.script = {PromptAnswer::Yes, PromptAnswer::Yes};
    ReportDesignCommand command(f.logic);
    // Monthly -> Tmp, Weekly -> Monthly, Tmp -> Weekly, as the designer reports a swap.
    const QString lib = m_dir.filePath(QStringLiteral("sales.toml"));
    const QList<ReportRename> swap = orv::collapseRenames({{lib, u"Monthly"_s, u"Tmp"_s},
                                                           {lib, u"Weekly"_s, u"Monthly"_s},
                                                           {lib, u"Tmp"_s, u"Weekly"_s}});
    // The three steps collapse so that each item is renamed once: items 0 and 2 go from Monthly to
    // Weekly, and item 1 from Weekly to Monthly without being renamed again, 3 in all. The
    // prompter script answers Yes twice.
    QCOMPARE(command.carryRenames(swap), 3);
    QStringList after;
    for (int i = 0; i < 3; ++i)
        after << f.set.item(i).RI_REPORT;
    QCOMPARE(after, (QStringList{u"Weekly"_s, u"Monthly"_s, u"Weekly"_s}));
}

void TestReportDesign::runOpensTheCurrentItemsReport()
{
    WindowFixture f;
    f.fill({QStringLiteral("a"), QStringLiteral("b")});
    for (int i = 0; i < 2; ++i) {
        f.set.item(i).RI_LIBRARY = QStringLiteral("sales.toml");
        f.set.item(i).RI_REPORT = QStringLiteral("Monthly");
    }
    ReportDesignCommand command(f.logic);
    QStringList opened;
    int promptsWhileOpen = -1;
    // The designer callback records what it was asked to open and reports two saves through
    // renamed. These are held until it returns, then collapse into Monthly→Sales by Month and are
    // asked about once.
    command.setDesigner([&](const QString &library, const QString &report,
                            const ReportDesignCommand::Renamed &renamed, QString *) {
        opened << library + u'|' + report;
        // Two saves: the set is asked once, about where the report ended up.
        renamed(m_dir.filePath(QStringLiteral("sales.toml")), QStringLiteral("Monthly"),
                QStringLiteral("By Month"));
        renamed(m_dir.filePath(QStringLiteral("sales.toml")), QStringLiteral("By Month"),
                QStringLiteral("Sales by Month"));
        promptsWhileOpen = int(f.prompter.prompts.size());
        return true;
    });
    command.run(); // no current item: nothing opens
    QVERIFY(opened.isEmpty());
    f.set.CurrentItem = 1;
    f.prompter.script = {PromptAnswer::Yes};
    command.run();
    // The designer receives the library as the item stores it, the relative name, and not the
    // resolved path.
    QCOMPARE(opened, QStringList{QStringLiteral("sales.toml|Monthly")});
    QCOMPARE(promptsWhileOpen, 0); // not asked while the designer is open
    QCOMPARE(f.prompter.prompts.size(), 1);
    QCOMPARE(f.set.item(0).RI_REPORT, QStringLiteral("Sales by Month"));
    QCOMPARE(f.set.item(1).RI_REPORT, QStringLiteral("Sales by Month"));
    QVERIFY(f.set.Changed);
}

void TestReportDesign::runWithoutDesignerSaysSo()
{
    WindowFixture f;
    f.fill({QStringLiteral("a")});
    f.set.CurrentItem = 0;
    ReportDesignCommand command(f.logic);
    command.run();
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("This report runtime has no report designer.")});
    // A runtime whose designer cannot open gives its reason.
    command.setDesigner(
        [](const QString &, const QString &, const ReportDesignCommand::Renamed &, QString *error) {
            *error = QStringLiteral("Unable to open the report designer without a display.");
            return false;
        });
    command.run();
    QCOMPARE(f.prompter.texts().last(),
             QStringLiteral("Unable to open the report designer without a display."));
    QVERIFY(!f.set.Changed);
}

void TestReportDesign::chooserRenamesAreCarriedAfterIt()
{
    WindowFixture f;
    f.fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const QStringList before{u"Monthly"_s, QString(), u"monthly"_s};
    for (int i = 0; i < 3; ++i) {
        f.set.item(i).RI_LIBRARY = QStringLiteral("sales.toml");
        f.set.item(i).RI_REPORT = before.at(i);
    }
    ReportDesignCommand command(f.logic);
    // chooserClosed runs when the chooser started by SelectReportForItem closes, which is when the
    // held renames are carried.
    f.selection.chooserClosed = [&command] { command.carryHeldRenames(); };
    // In the chooser the user edits Monthly, saves it twice under new names and picks it.
    const QString lib = m_dir.filePath(QStringLiteral("sales.toml"));
    int promptsWhileOpen = -1;
    bool edited = false;
    // Item 1 has no report, so the chooser is asked with an empty name. std::exchange sets edited
    // and returns its old value, so only the first such choice holds the two renames.
    f.runtime.onChoose = [&](const QByteArray &report) {
        if (!report.isEmpty() || std::exchange(edited, true))
            return;
        command.holdRename({lib, u"Monthly"_s, u"By Month"_s});
        command.holdRename({lib, u"By Month"_s, u"Sales by Month"_s});
        promptsWhileOpen = int(f.prompter.prompts.size());
    };
    // The chooser hands back the final name, so item 1 takes it directly, while items 0 and 2 are
    // renamed by the carried rename.
    f.runtime.defaultScript.reportBack = "Sales by Month";
    f.prompter.script = {PromptAnswer::Yes};
    f.set.CurrentItem = 1;
    f.selection.SelectReportForItem();
    QCOMPARE(promptsWhileOpen, 0); // not asked while the chooser is open
    QCOMPARE(f.prompter.prompts.size(), 1);
    QVERIFY2(f.prompter.prompts.first().text.contains(u"the 2 items"),
             qPrintable(f.prompter.prompts.first().text));
    QStringList after;
    for (int i = 0; i < 3; ++i)
        after << f.set.item(i).RI_REPORT;
    QCOMPARE(after, (QStringList{u"Sales by Month"_s, u"Sales by Month"_s, u"Sales by Month"_s}));
    // Carried once: the next choice asks nothing more.
    f.selection.SelectReportForItem();
    QCOMPARE(f.prompter.prompts.size(), 1);
}

QTEST_GUILESS_MAIN(TestReportDesign)
#include "tst_reportdesign.moc"
