// The assistant and the report chooser's "New..." driven offscreen over a fake host.
#include "designerui.h"
#include "fakehost.h"
#include "reportchooserdesign.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orv::test;

namespace {

// Runs act on the modal window that which accepts, once it is up (polled from the event
// loop, since the window is opened by a call that does not return until it closes).
void whenModal(std::function<bool(QWidget *)> which, std::function<void(QWidget *)> act)
{
    QTimer::singleShot(10, [which = std::move(which), act = std::move(act)]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && which(modal))
            act(modal);
        else
            whenModal(std::move(which), std::move(act));
    });
}

bool isAssistant(QWidget *w)
{
    return w->objectName() == u"frmNewReport";
}

template <typename T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

void click(QWidget *w, const char *name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

// Answers every step: a data source the host cannot read first (its message shows on the
// first step), then the demo's orders without CUSTNO, grouped by STATE, AMT summed.
void answerTheSteps(QWidget *w, QStringList *seen)
{
    child<QLineEdit>(w, "txtDataSource")->setText(QStringLiteral("nowhere.sqlite"));
    click(w, "cmdNext");
    *seen << child<QLabel>(w, "lblStep")->text() << child<QLabel>(w, "lblError")->text();
    child<QLineEdit>(w, "txtDataSource")->setText(QStringLiteral("demo.sqlite"));
    child<QLineEdit>(w, "txtUserName")->setText(QStringLiteral("ann"));
    click(w, "cmdNext");
    auto *tables = child<QListWidget>(w, "lstTables");
    tables->setCurrentItem(tables->findItems(QStringLiteral("ORDERS"), Qt::MatchExactly).first());
    click(w, "cmdNext");
    auto *fields = child<QListWidget>(w, "lstFields");
    fields->findItems(QStringLiteral("CUSTNO"), Qt::MatchExactly)
        .first()
        ->setCheckState(Qt::Unchecked);
    click(w, "cmdNext");
    auto *group = child<QComboBox>(w, "cboGroup");
    group->setCurrentIndex(group->findText(QStringLiteral("STATE")));
    click(w, "cmdNext");
    auto *totals = child<QTableWidget>(w, "tblTotals");
    for (int row = 0; row < totals->rowCount(); ++row) {
        if (totals->item(row, 0)->text() == u"AMT") {
            auto *box = static_cast<QComboBox *>(totals->cellWidget(row, 1));
            box->setCurrentIndex(box->findText(QStringLiteral("Sum")));
        }
    }
    click(w, "cmdNext");
    child<QLineEdit>(w, "txtTitle")->setText(QStringLiteral("Orders by state"));
    click(w, "cmdFinish");
}

} // namespace

class TestAssistantDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void assistantMakesTheReport()
    {
        FakeHost host = FakeHost::demo();
        QStringList seen;
        whenModal(isAssistant, [&](QWidget *w) { answerTheSteps(w, &seen); });
        const auto report = runNewReportAssistant(nullptr, host);
        QVERIFY(report);
        QVERIFY(seen.at(0).startsWith(u"Step 1 of 6"));
        QCOMPARE(seen.at(1), QStringLiteral("nowhere.sqlite: no such data source"));
        QCOMPARE(report->name, QStringLiteral("Orders"));
        QCOMPARE(report->title, QStringLiteral("Orders by state"));
        QCOMPARE(report->master, QStringLiteral("ORDERS"));
        QStringList columns;
        for (const auto &c : report->columns)
            columns << c.field + (c.total == Total::Sum ? QStringLiteral("+sum") : QString());
        QCOMPARE(columns, (QStringList{QStringLiteral("ORDNO"), QStringLiteral("STATE"),
                                       QStringLiteral("AMT+sum")}));
        QCOMPARE(report->groups.size(), 1);
        QCOMPARE(report->groups.first().field, QStringLiteral("STATE"));
        QCOMPARE(host.loginsSeen.last(), QStringLiteral("ann"));
    }

    void chooserNewAddsTheReportAndSelectsIt()
    {
        QTemporaryDir dir;
        const QString library = dir.filePath(QStringLiteral("sales.toml"));
        QFile file(library); // an existing library is opened, not begun anew
        QVERIFY(file.open(QIODevice::WriteOnly));
        FakeHost host = FakeHost::demo();
        host.libraryPath = library;
        ReportDefinition zebra;
        zebra.name = QStringLiteral("Zebra");
        host.onDisk << zebra;
        const orv::rtdialogs::ReportLister lister = [&](const QString &file, QString *) {
            QStringList names;
            if (file == host.libraryPath) {
                for (const auto &r : host.onDisk)
                    names << r.name;
            }
            return names;
        };
        const orv::rtdialogs::ReportDesign design = chooserDesign(host);
        QString selectedAfterNew;
        bool editShown = false;
        whenModal([](QWidget *w) { return w->windowTitle() == u"Select Report"; },
                  [&](QWidget *chooser) {
                      editShown = child<QPushButton>(chooser, "cmdEdit")->isVisible();
                      QStringList ignored;
                      whenModal(isAssistant, [&, chooser](QWidget *w) {
                          answerTheSteps(w, &ignored);
                          whenModal([chooser](QWidget *w) { return w == chooser; },
                                    [&](QWidget *c) {
                                        auto *list = child<QListWidget>(c, "lstReports");
                                        selectedAfterNew = list->currentItem()->text();
                                        QMetaObject::invokeMethod(c, "accept");
                                    });
                      });
                      click(chooser, "cmdNew");
                  });
        const auto choice = orv::rtdialogs::chooseReport(library, QStringLiteral("Zebra"), lister,
                                                         nullptr, &design);
        QVERIFY(choice.accepted());
        QVERIFY(editShown);
        QCOMPARE(selectedAfterNew, QStringLiteral("Orders"));
        QCOMPARE(choice.value.report, QStringLiteral("Orders"));
        QCOMPARE(host.saves.size(), 1);
        QCOMPARE(host.lib.size(), 2);
    }

    void chooserWithoutDesignHasNoNewOrEdit()
    {
        bool found = true;
        whenModal([](QWidget *w) { return w->windowTitle() == u"Select Report"; },
                  [&](QWidget *chooser) {
                      found = chooser->findChild<QPushButton *>(QStringLiteral("cmdNew")) ||
                              chooser->findChild<QPushButton *>(QStringLiteral("cmdEdit"));
                      QMetaObject::invokeMethod(chooser, "reject");
                  });
        orv::rtdialogs::chooseReport(QStringLiteral("/none.toml"), {},
                                     [](const QString &, QString *) { return QStringList(); });
        QVERIFY(!found);
    }
};

QTEST_MAIN(TestAssistantDialogs)
#include "tst_assistantdialogs.moc"
