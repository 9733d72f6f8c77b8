// The designer window driven offscreen over a fake host: a library opened, a column's
// heading changed in the table, and both the library and the next preview see it; the
// keyboard's undo and redo.
#include "designerwindow.h"
#include "fakehost.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orv::engine;
using namespace orv::engine::designer;
using orv::test::FakeHost;

namespace {

// Builds a three-column report on ORDERS of the demo catalog. Its third column (AMT, heading
// "Amt", summed) is the one the tests address as table row 2.
ReportDefinition orders()
{
    ReportDefinition r;
    r.name = QStringLiteral("Orders by Customer");
    r.title = QStringLiteral("Orders by Customer");
    r.dataSource = QStringLiteral("demo.sqlite");
    r.master = QStringLiteral("ORDERS");
    r.page.subtitle = QStringLiteral("All regions");
    r.page.banding = true;
    r.linesPerPage = 40;
    // Only field, heading and total are set; every other member keeps ColumnDefinition's defaults.
    const auto column = [](const char *field, const char *heading, Total total = Total::None) {
        ColumnDefinition c;
        c.field = QString::fromLatin1(field);
        c.heading = QString::fromLatin1(heading);
        c.total = total;
        return c;
    };
    r.columns = {column("ORDNO", "Order"), column("CUSTNO", "Customer"),
                 column("AMT", "Amt", Total::Sum)};
    return r;
}

// Searches every descendant by object name. A miss warns and returns null, so the log names the
// child that was looked for.
template <typename T> T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

} // namespace

class TestDesignerWindow : public QObject
{
    Q_OBJECT

private:
    // Serves as XDG_CONFIG_HOME for the whole run, so the window's recent-libraries list never
    // touches the real config; the folder is removed when the test object is destroyed.
    QTemporaryDir config;

private Q_SLOTS:
    // Runs once, before any DesignerWindow exists, so every window built later reads the variable.
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); // the recent libraries
    }

    void headingReachesLibraryAndPreview()
    {
        FakeHost host = FakeHost::demo();
        // Two copies of one report. The second is renamed because check() compares names in any
        // case against the other slots, and with both named alike every edit to the first would be
        // refused.
        host.onDisk = {orders(), orders()};
        host.onDisk[1].name = QStringLiteral("Orders Again");
        DesignerWindow window(host, {});
        window.show();
        QVERIFY(window.openLibrary(QStringLiteral("sales.toml")));
        QCOMPARE(child<QListWidget>(window, "reports")->count(), 2);

        // The first preview, once the window settles.
        QTRY_VERIFY(!host.previewed.isEmpty());
        // With the fake host only page one is painted, so the total page count stays unknown.
        auto *caption = child<QLabel>(window, "previewCaption");
        QCOMPARE(caption->text(), QStringLiteral("Page 1 of ?"));

        auto *columns = child<QTableWidget>(window, "columnsTable");
        QVERIFY(columns);
        QCOMPARE(columns->item(2, 2)->text(), QStringLiteral("Amt"));
        // The count is taken before the edit, so the QTRY below waits for a preview issued after
        // it rather than the first one.
        const qsizetype before = host.previewed.size();
        columns->item(2, 2)->setText(QStringLiteral("Amount"));
        // The library changes at once, inside setText, while the preview comes later and needs
        // QTRY.
        QCOMPARE(host.lib[0].columns[2].heading, QStringLiteral("Amount"));
        QVERIFY(window.windowTitle().contains(u'*'));
        QTRY_VERIFY(host.previewed.size() > before);
        QCOMPARE(host.previewed.last().columns[2].heading, QStringLiteral("Amount"));
        // The window keeps the request of its latest preview, and it carries the new heading too.
        QCOMPARE(window.logic().preview()->request.columns[2].heading, QStringLiteral("Amount"));

        // A field the data source lacks: the preview's fault stands under the columns.
        columns->item(1, 0)->setText(QStringLiteral("CUSTNUM"));
        // CUSTNUM is not among ORDERS' columns in the demo catalog. paintFirstPage therefore fails
        // with Setting::Column for index 1, the window shows that text here, and the caption turns
        // to "No preview".
        auto *fault = child<QLabel>(window, "columnsFault");
        QTRY_VERIFY(!fault->isHidden());
        QVERIFY(fault->text().contains(QStringLiteral("CUSTNUM")));
        QCOMPARE(caption->text(), QStringLiteral("No preview"));
        // Putting CUSTNO back lets the next preview succeed, which hides the fault again.
        columns->item(1, 0)->setText(QStringLiteral("CUSTNO"));
        QTRY_VERIFY(fault->isHidden());

        // A filter's fault is marked where it is, and not stored.
        auto *filter = child<QPlainTextEdit>(window, "filter");
        // checkExpression finds '#' at index 6 of "AMT > #", so the marked selection starts at 6
        // while the message says position 7.
        filter->setPlainText(QStringLiteral("AMT > #"));
        QVERIFY(!child<QLabel>(window, "filterFault")->isHidden());
        QCOMPARE(filter->extraSelections().size(), 1);
        QCOMPARE(filter->extraSelections()[0].cursor.selectionStart(), 6);
        QVERIFY(host.lib[0].filter.isEmpty());

        // Saved: the window closes without asking.
        filter->setPlainText(QStringLiteral("AMT > 10"));
        // Text that passes the check is stored in the library on every change, with no separate
        // commit.
        QCOMPARE(host.lib[0].filter, QStringLiteral("AMT > 10"));
        // FakeHost::save copies lib to onDisk and clears modified, so nothing is left to ask about
        // when the window closes.
        window.findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
        QVERIFY(!host.isModified());
        QVERIFY(window.saved());
        window.reject();
        QVERIFY(!window.isVisible());

        // A picture of the screen with the window on it, for a look at it on a real display
        // (ORVANTA_DESIGNER_SHOT=FILE.png).
        if (const QString shot = qEnvironmentVariable("ORVANTA_DESIGNER_SHOT"); !shot.isEmpty()) {
            // A second window over the same host; the library it opens is the one just saved to
            // onDisk.
            DesignerWindow shown(host, {});
            shown.openLibrary(QStringLiteral("sales.toml"));
            shown.show();
            shown.findChild<QTabWidget *>(QStringLiteral("reportEditor"))->setCurrentIndex(1);
            // Waits long enough for the window to lay out and paint its preview; grabWindow(0)
            // then captures the whole screen, not just the window.
            QTest::qWait(1500);
            QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(shot));
        }
    }

    void undoKeysUndoAndRedo()
    {
        FakeHost host = FakeHost::demo();
        host.onDisk = {orders()};
        DesignerWindow window(host, {});
        QVERIFY(window.openLibrary(QStringLiteral("sales.toml")));
        window.show();
        // Key clicks reach the window's shortcuts only once it is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        auto *columns = child<QTableWidget>(window, "columnsTable");
        columns->item(2, 2)->setText(QStringLiteral("Amount"));
        QVERIFY(window.windowTitle().contains(u'*'));
        // Ctrl+Z on the table undoes the heading edit in the library and in the cell. The '*' goes
        // away because the library is back to the state it was opened in.
        QTest::keyClick(columns, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(host.lib[0].columns[2].heading, QStringLiteral("Amt"));
        QCOMPARE(columns->item(2, 2)->text(), QStringLiteral("Amt"));
        QVERIFY(!window.windowTitle().contains(u'*'));
        const qsizetype painted = host.previewed.size();
        // An undo also schedules a fresh preview, which shows the old heading.
        QTRY_VERIFY(host.previewed.size() > painted);
        QCOMPARE(host.previewed.last().columns[2].heading, QStringLiteral("Amt"));
        // Ctrl+Shift+Z redoes the step just undone.
        QTest::keyClick(columns, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(columns->item(2, 2)->text(), QStringLiteral("Amount"));

        // In a text field the keys undo the library's last step, not the field's own typing.
        auto *title = child<QLineEdit>(window, "title");
        // Makes the editor's first tab current before the title field takes focus.
        window.findChild<QTabWidget *>(QStringLiteral("reportEditor"))->setCurrentIndex(0);
        title->setFocus();
        // Each typed character reaches the library as it is typed.
        QTest::keyClicks(title, QStringLiteral(" 2024"));
        QCOMPARE(host.lib[0].title, QStringLiteral("Orders by Customer 2024"));
        // The heading edit comes after the typing, so it is the newest step and the next Ctrl+Z
        // undoes it while the title stays as it is.
        columns->item(0, 2)->setText(QStringLiteral("No."));
        QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(host.lib[0].columns[0].heading, QStringLiteral("Order"));
        QCOMPARE(host.lib[0].title, QStringLiteral("Orders by Customer 2024"));
        // The word typed is one step.
        QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(host.lib[0].title, QStringLiteral("Orders by Customer"));
        QCOMPARE(title->text(), QStringLiteral("Orders by Customer"));
        // Only two steps were undone, so the redone heading of column 2 is still there.
        QCOMPARE(host.lib[0].columns[2].heading, QStringLiteral("Amount"));
    }

    // The runtime's data source chooser: a file in the library's folder comes back relative,
    // and the choice is one step.
    void dataSourceChosen()
    {
        FakeHost host = FakeHost::demo();
        host.onDisk = {orders()};
        DesignerWindow window(host, {});
        QVERIFY(window.openLibrary(QStringLiteral("sales.toml")));
        window.show();
        // The library "sales.toml" lies in the current directory, so this absolute path should
        // come back relative as "data/orders.db".
        const QString file = QDir::current().absoluteFilePath(QStringLiteral("data/orders.db"));
        QString offered;
        // Queued with delay 0, it runs inside the modal dialog's event loop that click() starts.
        // It reads the path offered, types the new one and accepts. Without a modal widget it
        // returns, leaving offered empty.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *typed = dialog->findChild<QLineEdit *>(QStringLiteral("txtFile"));
            offered = typed->text();
            typed->clear();
            QTest::keyClicks(typed, file);
            dialog->accept();
        });
        // click() returns only after the dialog above has been accepted.
        child<QPushButton>(window, "chooseDataSource")->click();
        QCOMPARE(offered, QStringLiteral("demo.sqlite"));
        QCOMPARE(host.lib[0].dataSource, QStringLiteral("data/orders.db"));
        QCOMPARE(child<QLineEdit>(window, "dataSource")->text(), QStringLiteral("data/orders.db"));
        // Choosing a data source adds exactly one step to the undo stack.
        QCOMPARE(window.logic().undoStack().count(), 1);
        window.logic().undoStack().undo();
        QCOMPARE(child<QLineEdit>(window, "dataSource")->text(), QStringLiteral("demo.sqlite"));
    }
};

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestDesignerWindow)
#include "tst_designerwindow.moc"
