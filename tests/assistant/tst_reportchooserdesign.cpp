// The report chooser's "New..." and "Edit..." without their windows, over a fake host.
#include "fakehost.h"
#include "reportchooserdesign.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orv::test;

class TestReportChooserDesign : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newReportGoesIntoTheChosenLibrary_data();
    void newReportGoesIntoTheChosenLibrary();
    void newReportFailuresSayWhy_data();
    void newReportFailuresSayWhy();
    void editFollowsARenameOfThatReport();

private:
    QTemporaryDir m_dir;
};

namespace {

ReportDefinition named(const QString &name)
{
    ReportDefinition r;
    r.name = name;
    r.master = QStringLiteral("ORDERS"); // the library refuses a report without one
    return r;
}

} // namespace

void TestReportChooserDesign::newReportGoesIntoTheChosenLibrary_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("existing library")
        << true
        << QStringList{QStringLiteral("open"), QStringLiteral("addReport"), QStringLiteral("save")};
    QTest::newRow("new library file")
        << false
        << QStringList{QStringLiteral("newLibrary"), QStringLiteral("addReport"),
                       QStringLiteral("save")};
}

void TestReportChooserDesign::newReportGoesIntoTheChosenLibrary()
{
    QFETCH(bool, exists);
    QFETCH(QStringList, calls);
    const QString library =
        m_dir.filePath(exists ? QStringLiteral("sales.toml") : QStringLiteral("fresh.toml"));
    if (exists) {
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FakeHost host = FakeHost::demo();
    ReportChooserDesign design(host);
    QString seenPath;
    QString error;
    const QString made = design.newReport(
        library,
        [&]() -> std::optional<ReportDefinition> {
            seenPath = host.path(); // the assistant checks names against this library
            return named(QStringLiteral("Orders"));
        },
        &error);
    QCOMPARE(made, QStringLiteral("Orders"));
    QVERIFY(error.isEmpty());
    QCOMPARE(seenPath, library);
    QCOMPARE(host.calls, calls);
    QCOMPARE(host.lib.size(), 1);
}

void TestReportChooserDesign::newReportFailuresSayWhy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // a part of it; empty: cancelled, no message
    QTest::addColumn<int>("saves");
    QTest::newRow("no library named") << "blank"
                                      << "Name the library" << 0;
    QTest::newRow("unreadable library") << "unreadable"
                                        << "line 3, column 1" << 0;
    QTest::newRow("cancelled") << "cancel"
                               << "" << 0;
    QTest::newRow("refused by the library") << "add"
                                            << "already has" << 0;
    QTest::newRow("changed on disk") << "changed"
                                     << "changed by someone else" << 1;
    QTest::newRow("save failed") << "failed"
                                 << "No room left" << 1;
}

void TestReportChooserDesign::newReportFailuresSayWhy()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, saves);
    const QString library = m_dir.filePath(QStringLiteral("lib.toml"));
    FakeHost host = FakeHost::demo();
    if (fault == u"unreadable") {
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        host.unreadableLibraries << library;
    }
    if (fault == u"add")
        host.addError = QStringLiteral("The library already has a report of that name");
    if (fault == u"changed")
        host.changedOnDisk = true;
    if (fault == u"failed")
        host.failSave = QStringLiteral("No room left on the device");
    ReportChooserDesign design(host);
    QString error;
    const QString made = design.newReport(
        fault == u"blank" ? QStringLiteral("  ") : library,
        [&]() -> std::optional<ReportDefinition> {
            if (fault == u"cancel")
                return std::nullopt;
            return named(QStringLiteral("Orders"));
        },
        &error);
    QVERIFY(made.isEmpty());
    if (message.isEmpty())
        QVERIFY(error.isEmpty());
    else
        QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(host.saves.size(), saves);
}

void TestReportChooserDesign::editFollowsARenameOfThatReport()
{
    const QString library = m_dir.filePath(QStringLiteral("sales.toml"));
    QFile file(library);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString other = m_dir.filePath(QStringLiteral("other.toml"));
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    FakeHost host;
    ReportChooserDesign design(host);
    const QString name = design.editReport(
        QStringLiteral("sales.toml"), QStringLiteral("monthly"),
        [&](const QString &lib, const QString &report, const RenamedCallback &renamed) {
            QCOMPARE(lib, QStringLiteral("sales.toml"));
            QCOMPARE(report, QStringLiteral("monthly"));
            renamed({other, QStringLiteral("Monthly"), QStringLiteral("Elsewhere")});
            renamed({library, QStringLiteral("Weekly"), QStringLiteral("Unrelated")});
            renamed({library, QStringLiteral("Monthly"), QStringLiteral("By Month")});
            renamed({library, QStringLiteral("by month"), QStringLiteral("Sales by Month")});
        });
    QVERIFY(QDir::setCurrent(current));
    QCOMPARE(name, QStringLiteral("Sales by Month"));
    // The runtime hears of every rename, for the program's set, in the designer's order.
    QStringList told;
    for (const Rename &r : host.renamed)
        told << r.oldName + u'>' + r.newName;
    QCOMPARE(told,
             (QStringList{QStringLiteral("Monthly>Elsewhere"), QStringLiteral("Weekly>Unrelated"),
                          QStringLiteral("Monthly>By Month"),
                          QStringLiteral("by month>Sales by Month")}));
}

QTEST_GUILESS_MAIN(TestReportChooserDesign)
#include "tst_reportchooserdesign.moc"
