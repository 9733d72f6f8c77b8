// Without a widget application (orvanta-run runs a QGuiApplication) no dialog opens: each
// entry point answers Unavailable at once, with a message the caller passes on with "C".
#include "progresswindow.h"
#include "rtdialogs.h"

#include <QGuiApplication>
#include <QTest>

using namespace orv::rtdialogs;

class RtDialogsNoWidgetsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyDialogIsUnavailable()
    {
        QVERIFY(!widgetsAvailable());
        bool listerCalled = false;
        const auto report =
            chooseReport(QStringLiteral("/data/sales.toml"), {}, [&](const QString &, QString *) {
                listerCalled = true;
                return QStringList();
            });
        const QList<std::pair<Outcome, QString>> results = {
            {report.outcome, report.message},
            {chooseDataSource({}, {}).outcome, chooseDataSource({}, {}).message},
            {chooseTable({QStringLiteral("T")}, {}, {}).outcome, chooseTable({}, {}, {}).message},
            {promptFilter({}, {}, {}).outcome, promptFilter({}, {}, {}).message},
            {promptDestination({}, {}).outcome, promptDestination({}, {}).message},
        };
        QVERIFY(!listerCalled);
        for (const auto &[outcome, message] : results) {
            QCOMPARE(outcome, Outcome::Unavailable);
            QVERIFY2(message.contains(QStringLiteral("without one")), qPrintable(message));
        }
        QVERIFY(!ProgressWindow::open(QStringLiteral("Orders"), QStringLiteral("Orders")));
        QVERIFY(!hostWindow());
        showError(QStringLiteral("Orvanta"), QStringLiteral("shown nowhere")); // returns at once
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    RtDialogsNoWidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rtdialogs_nowidgets.moc"
