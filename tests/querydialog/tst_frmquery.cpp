/*
 * Drives FrmQuery, the Query Settings dialog, against libttrpt.so loaded from the build directory
 * and against copies of the demo library and database in a temporary directory. initTestCase
 * copies the files and starts one runtime instance for the whole run. init gives each case a fresh
 * ReportSet with one Customer List item set to the saved query. Most cases open a dialog on that
 * item with commitTo, so OK changes the item and marks the set changed. Helpers find the per-row
 * controls by object name, choose a usage the way the list does and fill a row. runToCsv and
 * sqlite compare the customers a stored query returns with a condition written by hand.
 * RecordingPrompter keeps every message shown, so cases can count and read them.
 */
#include "appsettings.h"
#include "frmorvanta.h"
#include "frmquery.h"
#include "loadedruntime.h"
#include "modalhelper.h"
#include "querydialoglogic.h"
#include "querydialogs.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportset.h"
#include "runreportitem.h"
#include "runtimeaccess.h"
#include "runview.h"
#include "windowlogic.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;

namespace {

// Resolves a file in the examples directory beside the build directory,
// ORVANTA_BINDIR/../examples/name, as an absolute path.
QString demoFile(const QString &name)
{
    return QDir(QStringLiteral(ORVANTA_BINDIR))
        .absoluteFilePath(QStringLiteral("../examples/") + name);
}

// All controls of one kind share the object name given here, so after the template's control is
// removed, index i is row i + 1. The call needs at least one match, because removeFirst needs a
// non-empty list.
template <typename T> QList<T *> rowControls(const FrmQuery &dialog, const char *name)
{
    QList<T *> all = dialog.findChildren<T *>(QString::fromLatin1(name));
    all.removeFirst(); // the hidden template row comes first
    return all;
}

} // namespace

// The Query Settings dialog against our real runtime and a copy of the demo library: the
// field names it lists, the row editor driven as a user drives it, and the query it stores
// run end to end and compared with the same condition in sqlite3.
class TestFrmQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs initTestCase and cleanupTestCase once around all cases, and init and cleanup
    // around every case, including every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fieldNamesFromTheRuntime();
    void unreadableReport_data();
    void unreadableReport();
    void controlsFollowUsageAndMode();
    void rowEditor();
    void scrollingRows();
    void okNeedsAQuery();
    void notBoxSwitchesOnARealDoubleClick();
    void enterInsertsNoLineBreak();
    void builtQueryRunsLikeSqlite_data();
    void builtQueryRunsLikeSqlite();
    void hostileValue_data();
    void hostileValue();
    void openedFromTheMainWindow();
    void fieldNamesAreReadForEveryRow_data();
    void fieldNamesAreReadForEveryRow();
    void okHandsTheQueryToTheCommit();

private:
    // Runs the current item to a CSV file; the CUSTNO column of the rows it wrote.
    QStringList runToCsv(RunOutcome &outcome);
    // Runs the sqlite3 command on the database copy. It returns the output lines, or a single line
    // starting "sqlite3 failed:" so that a comparison fails with the error shown.
    QStringList sqlite(const QString &sql);
    // Selects the entry whose item data is the usage code and then emits activated, because a
    // programmatic setCurrentIndex does not emit that signal.
    void chooseUsage(FrmQuery &dialog, char code);
    // n counts rows from 1. The field must be one of the entries in the row's field list, or the
    // helper's QCOMPARE fails.
    void setRow(FrmQuery &dialog, int n, const QString &field, bool negated, const QString &op,
                const QString &value);

    // Holds the library, database and output copies. QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    LoadedRuntime m_runtime;
    // Built once on m_runtime after the instance starts, and released before the instance ends.
    std::unique_ptr<RuntimeAccess> m_access;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    // Rebuilt in every init and destroyed in every cleanup, so no case sees another's items or
    // Changed flag.
    std::unique_ptr<ReportSet> m_set;
    QString m_library;
    QString m_database;
    // Counts calls of the indicator callback handed to the dialog. init resets it to zero.
    int m_indicatorUpdates = 0;
};

void TestFrmQuery::initTestCase()
{
    QVERIFY2(QFile::exists(demoFile(QStringLiteral("demo.sqlite"))),
             "the demo database is built with the sqlite3 library");
    // Both copies sit side by side in the temporary directory, and unreadableReport's edit shows
    // the library naming its datasource as demo.sqlite, with no directory.
    m_library = m_dir.filePath(QStringLiteral("demo.toml"));
    m_database = m_dir.filePath(QStringLiteral("demo.sqlite"));
    QVERIFY(QFile::copy(demoFile(QStringLiteral("demo.toml")), m_library));
    QVERIFY(QFile::copy(demoFile(QStringLiteral("demo.sqlite")), m_database));
    // Gives the owner read and write on the database copy, whatever permissions the copy came
    // with.
    QFile(m_database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // On failure the loader's errorString becomes the failure message.
    QVERIFY2(m_runtime.loadFile(QStringLiteral(ORVANTA_BINDIR) + QStringLiteral("/libttrpt.so")),
             qPrintable(m_runtime.errorString()));
    m_runtime.initRuntimeInstance();
    m_access = std::make_unique<RuntimeAccess>(m_runtime);
}

void TestFrmQuery::cleanupTestCase()
{
    // The access object was built on m_runtime, so it is released before the runtime instance
    // ends.
    m_access.reset();
    m_runtime.endRuntimeInstance();
}

void TestFrmQuery::init()
{
    m_prompter.prompts.clear();
    m_indicatorUpdates = 0;
    m_set = std::make_unique<ReportSet>(m_settings, m_prompter);
    // NewItem must succeed so that item(0) exists. RI_QUERY 'S' starts every case on Use Saved
    // Query. Changed is cleared last, so a case sees it set only if its own dialog or commit set
    // it.
    m_set->NewSet();
    QVERIFY(m_set->NewItem());
    m_set->CurrentItem = 0;
    ReportItem &item = m_set->item(0);
    item.RI_LIBRARY = m_library;
    item.RI_REPORT = QStringLiteral("Customer List");
    item.RI_QUERY = 'S';
    m_set->Changed = false;
}

void TestFrmQuery::cleanup()
{
    m_set.reset();
}

void TestFrmQuery::chooseUsage(FrmQuery &dialog, char code)
{
    auto *usage = dialog.findChild<QComboBox *>(QStringLiteral("cboFilterUsage"));
    // Each usage entry carries its code as int item data. If the code is absent, the QVERIFY ends
    // only this helper, and the case continues with the failure recorded.
    const int index = usage->findData(int(code));
    QVERIFY(index >= 0);
    usage->setCurrentIndex(index);
    Q_EMIT usage->activated(index); // as a choice from the list does
}

void TestFrmQuery::setRow(FrmQuery &dialog, int n, const QString &field, bool negated,
                          const QString &op, const QString &value)
{
    // value(i) gives a null pointer past the last row, which the QVERIFY catches for the field
    // box.
    const int i = n - 1;
    auto *fieldBox = rowControls<QComboBox>(dialog, "cboFieldList").value(i);
    QVERIFY(fieldBox);
    // findText gives -1 for a name not in the list. That clears the box, and the QCOMPARE after it
    // reports the mismatch.
    fieldBox->setCurrentIndex(fieldBox->findText(field));
    QCOMPARE(fieldBox->currentText(), field);
    // Index 1 is the Not entry and index 0 the blank one, as rowEditor's space presses show.
    rowControls<QComboBox>(dialog, "cboNot").value(i)->setCurrentIndex(negated ? 1 : 0);
    auto *opBox = rowControls<QComboBox>(dialog, "cboOperators").value(i);
    opBox->setCurrentIndex(opBox->findText(op));
    rowControls<QLineEdit>(dialog, "txtQueryValue").value(i)->setText(value);
}

void TestFrmQuery::fieldNamesFromTheRuntime()
{
    // readFieldNames opens the item's report through the runtime and returns either the field
    // names or a message to show.
    const querydialog::FieldNames customers =
        querydialog::readFieldNames(*m_access, m_set->item(0));
    QVERIFY(!customers.message);
    // The five Customer List fields in order. This is also why each row's field list in rowEditor
    // has five entries.
    QCOMPARE(customers.names,
             QStringList({QStringLiteral("CUSTNO"), QStringLiteral("NAME"), QStringLiteral("CITY"),
                          QStringLiteral("STATE"), QStringLiteral("REGION")}));
    // A copy of the item pointing at another report, whose list starts with ORDERNO and includes a
    // dotted CUST.STATE field.
    ReportItem sales = m_set->item(0);
    sales.RI_REPORT = QStringLiteral("Monthly Sales");
    const querydialog::FieldNames names = querydialog::readFieldNames(*m_access, sales);
    QVERIFY(!names.message);
    QCOMPARE(names.names.value(0), QStringLiteral("ORDERNO"));
    QVERIFY(names.names.contains(QStringLiteral("CUST.STATE")));
    // A handle of 0 means readFieldNames ended the report it opened.
    QCOMPARE(m_access->CurrentReportHandle(), 0); // the report was ended

    // A library path longer than the runtime's buffer never reaches the runtime.
    ReportItem tooLong = m_set->item(0);
    // The path is 5 + 400 + 5 = 410 characters long. The result carries no names and a Program
    // Error message with the exclamation icon instead of a runtime call.
    tooLong.RI_LIBRARY = QStringLiteral("/tmp/") + QString(400, u'x') + QStringLiteral(".toml");
    const querydialog::FieldNames none = querydialog::readFieldNames(*m_access, tooLong);
    QVERIFY(none.names.isEmpty());
    QVERIFY(none.message.has_value());
    QCOMPARE(none.message->title, QStringLiteral("Program Error"));
    QCOMPARE(none.message->icon, PromptIcon::Exclamation);
    QVERIFY(!none.message->text.isEmpty());
}

void TestFrmQuery::unreadableReport_data()
{
    // The library is a path inside the temporary directory; an empty one keeps the copy of the
    // demo library set by init.
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("report");
    QTest::newRow("library missing")
        << QStringLiteral("nowhere/none.toml") << QStringLiteral("Customer List");
    QTest::newRow("report not in the library") << QString() << QStringLiteral("No Such Report");
    QTest::newRow("data source missing")
        << QStringLiteral("nosource.toml") << QStringLiteral("Customer List");
}

void TestFrmQuery::unreadableReport()
{
    QFETCH(QString, library);
    QFETCH(QString, report);
    ReportItem &item = m_set->item(0);
    if (library == QStringLiteral("nosource.toml")) {
        // The demo library pointing at a database that is not there.
        QFile demo(m_library);
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QByteArray text = demo.readAll();
        // Only the datasource line changes. The report is still in the library, but its database
        // path leads nowhere.
        text.replace("datasource = \"demo.sqlite\"", "datasource = \"gone/missing.sqlite\"");
        QFile broken(m_dir.filePath(library));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(text);
    }
    if (!library.isEmpty())
        item.RI_LIBRARY = m_dir.filePath(library);
    item.RI_REPORT = report;
    // Override with a stored filter on CUSTNO. The snapshot lets the case show that a failing
    // field read leaves the item untouched.
    item.RI_QUERY = 'O';
    item.RI_FILTER = QStringLiteral("CUSTNO > 1");
    const ReportItem before = item;

    // The field names are read while the dialog is being constructed, so both messages exist as
    // soon as the constructor returns.
    FrmQuery dialog(item, commitTo(*m_set, item), *m_access, m_prompter, QString(), [] {});
    qDebug() << m_prompter.texts();
    // First the runtime's error, ending in "\rFillBoxes/GetFields". Then loading the stored filter
    // fails, because with no field names CUSTNO is not in the list, so no row is loaded.
    QCOMPARE(m_prompter.prompts.size(), 2);
    const Prompt &opening = m_prompter.prompts.at(0);
    QVERIFY2(opening.text.endsWith(QStringLiteral("\rFillBoxes/GetFields")),
             qPrintable(opening.text));
    // The runtime's own text comes before the suffix, so the message is longer than the suffix
    // alone.
    QVERIFY(opening.text.size() > QStringLiteral("\rFillBoxes/GetFields").size());
    QCOMPARE(opening.title, QStringLiteral("Orvanta"));
    QCOMPARE(opening.icon, PromptIcon::None);
    QCOMPARE(m_prompter.prompts.at(1).text,
             QStringLiteral("The field \"CUSTNO\" is not in the field list in Query/Load."));
    QCOMPARE(m_prompter.prompts.at(1).title, QStringLiteral("OrvantaS32"));
    QCOMPARE(dialog.rowCount(), 0);
    QVERIFY(item == before); // the runtime's answer did not reach the item

    // Adding a row reads the field names again, which gives a third message and leaves that row's
    // field list empty.
    dialog.findChild<QPushButton *>(QStringLiteral("cmdAddQuery"))->click();
    QCOMPARE(m_prompter.prompts.size(), 3);
    QVERIFY(m_prompter.prompts.at(2).text.endsWith(QStringLiteral("FillBoxes/GetFields")));
    QCOMPARE(rowControls<QComboBox>(dialog, "cboFieldList").value(0)->count(), 0);

    // One row counts as a query even without a field, so OK is accepted. The row has no field, so
    // the stored filter is empty, and the usage stays O.
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(item.RI_FILTER, QString());
    QCOMPARE(item.RI_QUERY, std::int16_t('O'));
}

void TestFrmQuery::controlsFollowUsageAndMode()
{
    ReportItem &item = m_set->item(0);
    item.RI_QUERY = 'S';
    item.AdvancedFilter = 1;
    // The item is in free-text mode with a blank-padded filter, and the saved query text is passed
    // with blanks at both ends. Both are shown trimmed.
    item.RI_FILTER = QStringLiteral("  CUSTNO > 5  ");
    FrmQuery dialog(item, commitTo(*m_set, item), *m_access, m_prompter,
                    QStringLiteral(" REGION = @Region "), [this] { ++m_indicatorUpdates; });
    // isVisible is true only for widgets in a shown window, so the dialog must be exposed before
    // any visibility check.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A name that matches no child counts as not visible.
    auto visible = [&dialog](const char *name) {
        auto *w = dialog.findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisible();
    };
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Query Settings"));
    QVERIFY(visible("cboFilterUsage"));
    QCOMPARE(dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtSavedFilter"))->toPlainText(),
             QStringLiteral("REGION = @Region"));
    // With the saved query in use, only the usage list and the saved text show.
    for (const char *hidden : {"picUserQuery", "cmdAddQuery", "cmdRemoveQuery", "chkAdvanced",
                               "lblUserQuery", "lblNote", "txtAdvancedFilter"})
        QVERIFY2(!visible(hidden), hidden);

    auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtAdvancedFilter"));
    // Choosing override with AdvancedFilter 1 opens the text editor, filled with the stored filter
    // trimmed.
    chooseUsage(dialog, 'O');
    QVERIFY(visible("txtAdvancedFilter"));
    QCOMPARE(text->toPlainText(), QStringLiteral("CUSTNO > 5"));
    // The text editor takes exactly the place of the rows panel.
    QCOMPARE(text->geometry(),
             dialog.findChild<QFrame *>(QStringLiteral("picUserQuery"))->geometry());
    for (const char *shown : {"chkAdvanced", "lblUserQuery", "lblNote"})
        QVERIFY2(visible(shown), shown);
    for (const char *hidden : {"picUserQuery", "cmdAddQuery", "cmdRemoveQuery"})
        QVERIFY2(!visible(hidden), hidden);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblNote"))->text(),
             QStringLiteral("Make sure text values are surrounded by 'quotes' and date values "
                            "by {braces}."));

    chooseUsage(dialog, 'C'); // free-text mode: the text stays
    QCOMPARE(text->toPlainText(), QStringLiteral("CUSTNO > 5"));
    dialog.findChild<QCheckBox *>(QStringLiteral("chkAdvanced"))->click(); // back to rows
    QVERIFY(!visible("txtAdvancedFilter"));
    // Leaving text mode empties the text; it is not turned into rows.
    QCOMPARE(text->toPlainText(), QString());
    QVERIFY(visible("picUserQuery"));
    QVERIFY(visible("cmdAddQuery"));

    // Choosing E hides the rows panel again.
    chooseUsage(dialog, 'E');
    QVERIFY(!visible("picUserQuery"));
    // Cancel still calls the indicator callback once, but the usage stays S and the set stays
    // unchanged.
    dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    QCOMPARE(m_indicatorUpdates, 1);
    QCOMPARE(item.RI_QUERY, std::int16_t('S'));
    QVERIFY(!m_set->Changed);
}

void TestFrmQuery::rowEditor()
{
    ReportItem &item = m_set->item(0);
    FrmQuery dialog(item, commitTo(*m_set, item), *m_access, m_prompter, QString(),
                    [this] { ++m_indicatorUpdates; });
    dialog.show();
    // The window must be active so that focus moves, since the selected row follows the focused
    // control.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    chooseUsage(dialog, 'O');
    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("cmdAddQuery"));
    auto *remove = dialog.findChild<QPushButton *>(QStringLiteral("cmdRemoveQuery"));
    auto *marker = dialog.findChild<QLabel *>(QStringLiteral("lblSelectedRow"));
    // With no rows, nothing is selected and remove is disabled.
    QVERIFY(!remove->isEnabled());
    for (int i = 0; i < 3; ++i)
        add->click();
    QCOMPARE(dialog.rowCount(), 3);
    QTRY_COMPARE(dialog.selectedRow(), 3); // the new row's field list has the focus
    QVERIFY(remove->isEnabled());
    QVERIFY(marker->isVisible());
    // The selection marker stands level with the selected row's field list.
    QCOMPARE(marker->y(), rowControls<QComboBox>(dialog, "cboFieldList").at(2)->y());
    // The field lists are filled from the runtime: the five Customer List fields.
    QCOMPARE(rowControls<QComboBox>(dialog, "cboFieldList").at(0)->count(), 5);

    setRow(dialog, 1, QStringLiteral("CUSTNO"), false, QStringLiteral(">"), QStringLiteral("100"));
    setRow(dialog, 2, QStringLiteral("NAME"), false, QStringLiteral("="), QStringLiteral("'x'"));
    setRow(dialog, 3, QStringLiteral("STATE"), false, QStringLiteral("InList"),
           QStringLiteral("'CA','NY'"));

    // The Not box: space switches, typed characters do nothing, a double click switches.
    QComboBox *notBox = rowControls<QComboBox>(dialog, "cboNot").at(2);
    notBox->setFocus();
    QTest::keyClick(notBox, Qt::Key_Space);
    QCOMPARE(notBox->currentText(), QStringLiteral("Not"));
    QTest::keyClick(notBox, Qt::Key_N);
    QCOMPARE(notBox->currentText(), QStringLiteral("Not"));
    QTest::keyClick(notBox, Qt::Key_Space);
    // The second space brings the box back to the blank entry, index 0. The synthetic double click
    // that follows is sent straight to the box, without a press and release first.
    QCOMPARE(notBox->currentIndex(), 0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), notBox->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(notBox, &dbl);
    QCOMPARE(notBox->currentText(), QStringLiteral("Not"));
    // With no entry chosen, space changes nothing. The box is set back to 0, so row 1 reads as not
    // negated.
    QComboBox *unchosen = rowControls<QComboBox>(dialog, "cboNot").at(0);
    unchosen->setCurrentIndex(-1);
    QTest::keyClick(unchosen, Qt::Key_Space);
    QCOMPARE(unchosen->currentIndex(), -1);
    unchosen->setCurrentIndex(0);

    // IsNull hides the value box without emptying it.
    QComboBox *op2 = rowControls<QComboBox>(dialog, "cboOperators").at(1);
    QLineEdit *value2 = rowControls<QLineEdit>(dialog, "txtQueryValue").at(1);
    op2->setCurrentIndex(op2->findText(QStringLiteral("IsNull")));
    QVERIFY(!value2->isVisible());
    op2->setCurrentIndex(op2->findText(QStringLiteral("=")));
    QVERIFY(value2->isVisible());
    QCOMPARE(value2->text(), QStringLiteral("'x'"));

    // Remove the middle row: the third moves up, nothing stays selected.
    value2->setFocus();
    QTRY_COMPARE(dialog.selectedRow(), 2);
    // Remove deletes the selected row. Afterwards nothing is selected, so the marker hides and
    // remove is disabled again.
    remove->click();
    QCOMPARE(dialog.rowCount(), 2);
    QCOMPARE(dialog.selectedRow(), 0);
    QVERIFY(!marker->isVisible());
    QVERIFY(!remove->isEnabled());
    // STATE is negated because row 3's box went space to Not, N ignored, space to blank, double
    // click to Not.
    const QList<QueryRow> kept{
        {QStringLiteral("CUSTNO"), false, QStringLiteral(">"), QStringLiteral("100")},
        {QStringLiteral("STATE"), true, QStringLiteral("InList"), QStringLiteral("'CA','NY'")}};
    QCOMPARE(dialog.queryRows(), kept);

    // A press on the panel beside a row selects it.
    auto *panel = dialog.findChild<QFrame *>(QStringLiteral("picUserQuery"));
    const int rowTop = rowControls<QComboBox>(dialog, "cboFieldList").at(1)->y();
    // The click is 3 pixels into the panel and 3 pixels below the top of row 2's field list.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(3, rowTop + 3));
    QCOMPARE(dialog.selectedRow(), 2);

    // Advanced does not turn rows into text; coming back resets the rows.
    auto *advanced = dialog.findChild<QCheckBox *>(QStringLiteral("chkAdvanced"));
    advanced->click();
    QCOMPARE(dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtAdvancedFilter"))->toPlainText(),
             QString());
    advanced->click();
    QCOMPARE(dialog.rowCount(), 2);
    QCOMPARE(dialog.queryRows(), QList<QueryRow>(2, QueryRow{}));

    setRow(dialog, 1, QStringLiteral("CUSTNO"), false, QStringLiteral(">"), QStringLiteral("100"));
    setRow(dialog, 2, QStringLiteral("STATE"), true, QStringLiteral("InList"),
           QStringLiteral("'CA','NY'"));
    // OK writes through commitTo: the indicator runs once, the set is marked changed, the mode is
    // rows, and the filter is the built text of the two rows.
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_indicatorUpdates, 1);
    QVERIFY(m_set->Changed);
    QCOMPARE(item.RI_QUERY, std::int16_t('O'));
    QCOMPARE(item.AdvancedFilter, std::int16_t(0));
    QCOMPARE(item.RI_FILTER, QStringLiteral("CUSTNO > 100 .AND.  Not InList(STATE,'CA','NY')>0"));

    // Opened again, the dialog shows the same rows.
    FrmQuery again(item, commitTo(*m_set, item), *m_access, m_prompter, QString(), [] {});
    QCOMPARE(again.rowCount(), 2);
    QCOMPARE(again.queryRows(), kept);
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
}

void TestFrmQuery::scrollingRows()
{
    FrmQuery dialog(m_set->item(0), commitTo(*m_set, m_set->item(0)), *m_access, m_prompter,
                    QString(), [] {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Combine also edits rows, so the bar can be tested in that mode.
    chooseUsage(dialog, 'C');
    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("cmdAddQuery"));
    auto *bar = dialog.findChild<QScrollBar *>(QStringLiteral("vscQueryLines"));
    auto *panel = dialog.findChild<QFrame *>(QStringLiteral("picUserQuery"));
    // Adds rows one at a time until the scroll bar becomes enabled, with 50 as an upper bound so
    // the loop ends even if it never does.
    int added = 0;
    while (!bar->isEnabled() && added < 50) {
        add->click();
        ++added;
        const QComboBox *last = rowControls<QComboBox>(dialog, "cboFieldList").last();
        // Every new row is inside the panel, the lowest visible one once the bar scrolls.
        QVERIFY(last->y() >= 0);
        QVERIFY(last->geometry().bottom() < panel->height());
    }
    QVERIFY(bar->isEnabled());
    QVERIFY(added > 1);
    // Adding a row scrolls to it, so the bar ends at its maximum.
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(bar->maximum(), 2);
    // A page is what the panel shows (6 rows), so the handle is the shown share of the rows
    // and stands at the end of the bar when the last row shows.
    QCOMPARE(bar->pageStep(), 6);
    // Builds the slider option from the bar's current state, so the style returns the handle and
    // groove rectangles it would paint with.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarGroove, bar);
    // At the maximum value the handle reaches the bottom of the groove. The height check keeps the
    // handle shorter than the whole groove, as a proportional handle would be.
    QCOMPARE(handle.bottom(), groove.bottom());
    QVERIFY2(
        handle.height() <= groove.height() * 7 / 8 + 1,
        qPrintable(QStringLiteral("handle %1 of %2").arg(handle.height()).arg(groove.height())));
    // The row added last holds the selection. The first row lies above the panel's top while the
    // bar is at the end.
    QTRY_COMPARE(dialog.selectedRow(), added);
    QVERIFY(rowControls<QComboBox>(dialog, "cboFieldList").first()->y() < 0);
    // At value 1 the first row's top lines up with the panel's top, and the last row lies in the
    // panel's bottom band, at least one usage-list height from the bottom.
    bar->setValue(1);
    QCOMPARE(rowControls<QComboBox>(dialog, "cboFieldList").first()->y(), 0);
    QVERIFY(rowControls<QComboBox>(dialog, "cboFieldList").last()->y() >=
            panel->height() -
                dialog.findChild<QComboBox *>(QStringLiteral("cboFilterUsage"))->height());
    dialog.reject();
}

void TestFrmQuery::okNeedsAQuery()
{
    // Override in text mode with empty text: OK must refuse, show the critical message, keep the
    // dialog open, and leave the item and the set untouched.
    ReportItem &item = m_set->item(0);
    const ReportItem before = item;
    FrmQuery dialog(item, commitTo(*m_set, item), *m_access, m_prompter, QString(), [] {});
    dialog.show();
    chooseUsage(dialog, 'O');
    dialog.findChild<QCheckBox *>(QStringLiteral("chkAdvanced"))->click();
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    ok->click();
    QCOMPARE(m_prompter.prompts.size(), 1);
    QCOMPARE(m_prompter.prompts.at(0).text,
             QStringLiteral("Please provide a query, or select 'Use Saved Query' in the Query "
                            "Usage list box."));
    QCOMPARE(m_prompter.prompts.at(0).icon, PromptIcon::Critical);
    QVERIFY(dialog.isVisible());
    QVERIFY(item == before);
    QVERIFY(!m_set->Changed);

    // Two blanks count as a query, as in the grammar tests. They are stored as typed, not trimmed,
    // with free-text mode recorded.
    dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtAdvancedFilter"))
        ->setPlainText(QStringLiteral("  "));
    ok->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(item.RI_FILTER, QStringLiteral("  "));
    QCOMPARE(item.AdvancedFilter, std::int16_t(1));
}

void TestFrmQuery::notBoxSwitchesOnARealDoubleClick()
{
    FrmQuery dialog(m_set->item(0), commitTo(*m_set, m_set->item(0)), *m_access, m_prompter,
                    QString(), [] {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    chooseUsage(dialog, 'O');
    dialog.findChild<QPushButton *>(QStringLiteral("cmdAddQuery"))->click();
    QComboBox *notBox = rowControls<QComboBox>(dialog, "cboNot").at(0);
    // Starts from the blank entry so that one switch gives Not.
    notBox->setCurrentIndex(0);

    // A double click reaches the box as press, release, double click, release. The list
    // must not open at the first press, or the second click lands in the list.
    QTest::mousePress(notBox, Qt::LeftButton);
    QTest::mouseRelease(notBox, Qt::LeftButton);
    // After the first click of the pair, the list must still be closed.
    QVERIFY(!notBox->view()->isVisible());
    // mouseDClick delivers the double-click event, and the release that follows completes the
    // pair.
    QTest::mouseDClick(notBox, Qt::LeftButton);
    QTest::mouseRelease(notBox, Qt::LeftButton);
    QCOMPARE(notBox->currentText(), QStringLiteral("Not"));
    // Waits past the double-click interval, so a list opened late by the first click would be
    // visible by now.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!notBox->view()->isVisible());
    QVERIFY(notBox->hasFocus());

    // A single click still opens the list.
    QTest::mouseClick(notBox, Qt::LeftButton);
    // QTRY polls, because the list may open after a delay.
    QTRY_VERIFY(notBox->view()->isVisible());
    notBox->hidePopup();
    QCOMPARE(notBox->currentText(), QStringLiteral("Not"));
    dialog.reject();
}

void TestFrmQuery::enterInsertsNoLineBreak()
{
    ReportItem &item = m_set->item(0);
    FrmQuery dialog(item, commitTo(*m_set, item), *m_access, m_prompter, QString(), [] {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    chooseUsage(dialog, 'O');
    dialog.findChild<QCheckBox *>(QStringLiteral("chkAdvanced"))->click();
    auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtAdvancedFilter"));
    text->setFocus();
    // The trailing blank is typed by hand. Neither Return nor keypad Enter adds a line break or
    // triggers OK, so the pieces join with single blanks and the dialog stays open.
    QTest::keyClicks(text, QStringLiteral("CUSTNO > 100 "));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(text, QStringLiteral(".AND. CUSTNO < 200"));
    QCOMPARE(text->toPlainText(), QStringLiteral("CUSTNO > 100 .AND. CUSTNO < 200"));
    QVERIFY(dialog.isVisible());

    // A pasted line break is stored as a blank.
    text->setPlainText(QStringLiteral("CUSTNO > 100\n.AND. CUSTNO < 200"));
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    // The pasted line break becomes a blank between 100 and .AND.
    QCOMPARE(item.RI_FILTER, QStringLiteral("CUSTNO > 100 .AND. CUSTNO < 200"));
}

QStringList TestFrmQuery::runToCsv(RunOutcome &outcome)
{
    // Sets printer code 'C' and the output path, after removing any old file, so a missing file
    // means the run wrote nothing.
    ReportItem &item = m_set->item(0);
    const QString out = m_dir.filePath(QStringLiteral("customers.csv"));
    QFile::remove(out);
    item.RI_PRINTER = 'C';
    item.RI_OUTFILE = out;
    RunView view;
    // RunReportItem runs the item through the access object and reports any failure and its log
    // line in outcome.
    outcome = RunReportItem(*m_access, m_prompter, view, item);
    QStringList numbers;
    QFile file(out);
    // An unopened file gives an empty list, which hostileValue expects when the run writes
    // nothing.
    if (!file.open(QIODevice::ReadOnly))
        return numbers;
    // SkipEmptyParts drops the empty piece after the last line break. The first comma-separated
    // field of each data line is CUSTNO.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) // after the header row
        numbers.append(lines.at(i).section(u',', 0, 0).trimmed());
    return numbers;
}

QStringList TestFrmQuery::sqlite(const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {m_database, sql});
    // Waits up to 30 seconds. A timeout or a non-zero exit gives the one-line failure list instead
    // of output.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {QStringLiteral("sqlite3 failed: ") +
                QString::fromUtf8(process.readAllStandardError())};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

void TestFrmQuery::builtQueryRunsLikeSqlite_data()
{
    // The usage to choose, and the same condition in SQL for sqlite3. For Combine the SQL also
    // carries REGION = 'West' in addition to the rows' condition.
    QTest::addColumn<char>("usage");
    QTest::addColumn<QString>("where");
    QTest::newRow("override") << 'O' << QStringLiteral("CUSTNO > 100 AND NOT STATE IN ('CA','NY')");
    QTest::newRow("combined with the saved query")
        << 'C' << QStringLiteral("(CUSTNO > 100 AND NOT STATE IN ('CA','NY')) AND REGION = 'West'");
}

// Rows composed in the dialog, stored by OK, run through libttrpt.so: the same customers
// as the condition written by hand for sqlite3.
void TestFrmQuery::builtQueryRunsLikeSqlite()
{
    QFETCH(char, usage);
    QFETCH(QString, where);
    // The test needs the sqlite3 command, so it is skipped where that command is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("the sqlite3 command is not installed");
    ReportItem &item = m_set->item(0);
    {
        FrmQuery dialog(item, commitTo(*m_set, item), *m_access, m_prompter, QString(), [] {});
        chooseUsage(dialog, usage);
        auto *add = dialog.findChild<QPushButton *>(QStringLiteral("cmdAddQuery"));
        add->click();
        add->click();
        setRow(dialog, 1, QStringLiteral("CUSTNO"), false, QStringLiteral(">"),
               QStringLiteral("100"));
        setRow(dialog, 2, QStringLiteral("STATE"), true, QStringLiteral("InList"),
               QStringLiteral("'CA','NY'"));
        dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    RunOutcome outcome;
    QStringList got = runToCsv(outcome);
    QVERIFY2(!outcome.failed, qPrintable(outcome.errorText));
    // The run's log line carries the condition in the grammar's own form.
    QVERIFY2(outcome.logLine.contains(QStringLiteral("Not InList(STATE,'CA','NY')>0")),
             qPrintable(outcome.logLine));
    QStringList expected =
        sqlite(QStringLiteral("SELECT CUSTNO FROM CUSTOMERS WHERE ") + where + u';');
    // The hand-written condition must match some customers but not all of them, or the comparison
    // would prove nothing.
    QVERIFY(!expected.isEmpty());
    QVERIFY(expected.size() < sqlite(QStringLiteral("SELECT CUSTNO FROM CUSTOMERS;")).size());
    // Both lists are sorted, since the report and sqlite3 need not return customers in the same
    // order.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
}

void TestFrmQuery::hostileValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fails"); // with "R"; otherwise it is a value no customer has
    // Three values that contain statement text. Two of them make the run fail with "R", and one is
    // a plain value that matches no customer.
    QTest::newRow("statement after a number")
        << QStringLiteral("CUSTNO") << QStringLiteral("1; DELETE FROM CUSTOMERS; --") << true;
    QTest::newRow("quote breaking out")
        << QStringLiteral("NAME") << QStringLiteral("'x'); DELETE FROM CUSTOMERS; --") << true;
    QTest::newRow("inside a text literal")
        << QStringLiteral("NAME") << QStringLiteral("\"x'); DELETE FROM CUSTOMERS; --\"") << false;
}

// A row value goes to the runtime as typed: it is a value, or the run fails with "R";
// it never reaches the database as SQL.
void TestFrmQuery::hostileValue()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, fails);
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("the sqlite3 command is not installed");
    // The customer count before and after the run must be equal.
    const QStringList countBefore = sqlite(QStringLiteral("SELECT count(*) FROM CUSTOMERS;"));
    ReportItem &item = m_set->item(0);
    // storeQuery writes override, rows mode, no text and the single row straight into the item,
    // without the dialog. A false result means it stored without a message.
    QVERIFY(!querydialog::storeQuery(item, 'O', false, QString(),
                                     {QueryRow{field, false, QStringLiteral("="), value}}));
    RunOutcome outcome;
    const QStringList got = runToCsv(outcome);
    QCOMPARE(outcome.failed, fails);
    if (fails)
        QVERIFY2(outcome.errorText.startsWith(QStringLiteral("Report could not complete: ")),
                 qPrintable(outcome.errorText));
    else
        QVERIFY(got.isEmpty());
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM CUSTOMERS;")), countBefore);
}

// "Queries..." opens the dialog for the current item; OK there ticks the indicator, and
// Copy -> Queries copies the item's query to every item.
void TestFrmQuery::openedFromTheMainWindow()
{
    // A set file with three Customer List items using the saved query, the third in free-text
    // mode. Lines end in CR LF and the file ends with SetEnd.
    const QString setPath = m_dir.filePath(QStringLiteral("three.ovs"));
    {
        QFile file(setPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString text =
            QStringLiteral("FileVersion::Version 1.1 SQL\r\nTimerDate::\r\n"
                           "TimerTime::\r\nInstructions::\r\nDisplayInstructions::N\r\n");
        for (int i = 1; i <= 3; ++i)
            text += QStringLiteral("- - - - %1 - - - -\r\nRI_REPORT::Customer List\r\n"
                                   "RI_LIBRARY::%2\r\nDescription::Item %1\r\nRI_QUERY::S\r\n"
                                   "AdvancedFilter::%3\r\n")
                        .arg(i)
                        .arg(m_library)
                        .arg(i == 3 ? 1 : 0);
        file.write((text + QStringLiteral("SetEnd")).toUtf8());
    }
    ReportSet set(m_settings, m_prompter);
    // The set's view is the window's logic. registerQueryDialogs lets the window open FrmQuery
    // through the access object.
    FrmOrvanta window(set, m_settings, m_prompter, *m_access);
    set.setView(&window.logic());
    registerQueryDialogs(window, *m_access);
    set.NewSet();
    QVERIFY(set.OpenReportSet(setPath, QStringLiteral("three.ovs")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *indicator = window.findChild<QCheckBox *>(QStringLiteral("chkQueries"));
    // Every item uses the saved query, so the indicator starts unchecked.
    QVERIFY(indicator && indicator->isEnabled());
    QVERIFY(!indicator->isChecked());

    QString title;
    QString saved;
    // The callback runs for the next modal window. Anything other than FrmQuery is closed, so the
    // test cannot hang on an unexpected window.
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<FrmQuery *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        title = dialog->windowTitle();
        saved =
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtSavedFilter"))->toPlainText();
        chooseUsage(*dialog, 'O');
        dialog->findChild<QPushButton *>(QStringLiteral("cmdAddQuery"))->click();
        setRow(*dialog, 1, QStringLiteral("CUSTNO"), false, QStringLiteral("<"),
               QStringLiteral("1010"));
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    // The press and release on the indicator open the dialog. The callback fills it and presses OK
    // before the checks below read what it saw.
    QTest::mousePress(indicator, Qt::LeftButton);
    QTest::mouseRelease(indicator, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Query Settings"));
    // The saved query text comes from the window's side, not from the test.
    QCOMPARE(saved, QStringLiteral("REGION = @Region"));
    QCOMPARE(set.item(0).RI_FILTER, QStringLiteral("CUSTNO < 1010"));
    // The first item now overrides its query, so the indicator is checked.
    QVERIFY(indicator->isChecked());
    QVERIFY(set.Changed);

    // Changed is cleared so the check after it shows that Copy -> Queries set it.
    set.Changed = false;
    window.findChild<QAction *>(QStringLiteral("mnuCopyQueries"))->trigger();
    QCOMPARE(m_prompter.prompts.size(), 1);
    QCOMPARE(m_prompter.prompts.at(0).text,
             QStringLiteral("Query settings copied to all report items."));
    QCOMPARE(m_prompter.prompts.at(0).icon, PromptIcon::Information);
    QVERIFY(set.Changed);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(set.item(i).RI_QUERY, std::int16_t('O'));
        QCOMPARE(set.item(i).RI_FILTER, QStringLiteral("CUSTNO < 1010"));
        // The usage and the filter are copied, but the third item keeps its own AdvancedFilter
        // value of 1.
        QCOMPARE(set.item(i).AdvancedFilter, std::int16_t(i == 2 ? 1 : 0));
    }
    // The set is left with no view into the window, which is destroyed before the set.
    set.setView(nullptr);
}

void TestFrmQuery::fieldNamesAreReadForEveryRow_data()
{
    QTest::addColumn<bool>("sourceDown");
    QTest::newRow("source reached") << false;
    QTest::newRow("source down") << true;
}

// The template row reads the report's field names at the opening, and every added row reads
// them again: one opening of the report each, and, while the data source is down, one
// message each. Nothing else in the dialog opens the report.
void TestFrmQuery::fieldNamesAreReadForEveryRow()
{
    QFETCH(bool, sourceDown);
    // A recording runtime counts calls by name. For the down case, every report selection fails
    // with code "C" and that message.
    RecordingRuntime runtime;
    if (sourceDown) {
        runtime.defaultScript.selectFails = true;
        runtime.defaultScript.selectErrorCode = "C";
        runtime.defaultScript.selectErrorMessage = "The data source cannot be reached";
    }
    RuntimeAccess access(runtime);
    ReportItem &item = m_set->item(0);
    item.RI_QUERY = 'O';
    FrmQuery dialog(item, commitTo(*m_set, item), access, m_prompter, QString(), [] {});
    // Constructing the dialog opens the report once, for the template row, and gives one message
    // when the source is down.
    QCOMPARE(runtime.count("chooseReport"), 1);
    QCOMPARE(m_prompter.prompts.size(), sourceDown ? 1 : 0);

    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("cmdAddQuery"));
    for (int i = 0; i < 3; ++i)
        add->click();
    QCOMPARE(dialog.rowCount(), 3);
    // One opening for the template plus one for each of the three added rows gives four. Each
    // opening that succeeds is ended.
    QCOMPARE(runtime.count("chooseReport"), 4);
    QCOMPARE(m_prompter.prompts.size(), sourceDown ? 4 : 0);
    if (!sourceDown)
        QCOMPARE(runtime.count("endReport"), 4);

    dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    // Cancel opens the report no more.
    QCOMPARE(runtime.count("chooseReport"), 4);
}

// OK changes nothing itself: it hands one change to the commit its caller gave it, and the
// caller decides what becomes of the item and the set.
void TestFrmQuery::okHandsTheQueryToTheCommit()
{
    ReportItem &item = m_set->item(0);
    item.RI_QUERY = 'S';
    item.AdvancedFilter = 1;
    item.RI_FILTER = QStringLiteral("CUSTNO > 5");
    const ReportItem before = item;
    QList<ItemEdit> edits;
    // The commit here only collects the edits, so nothing reaches the item or the set.
    FrmQuery dialog(
        item, [&edits](const ItemEdit &edit) { edits.append(edit); }, *m_access, m_prompter,
        QString(), [this] { ++m_indicatorUpdates; });
    chooseUsage(dialog, 'O');
    dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtAdvancedFilter"))
        ->setPlainText(QStringLiteral("CUSTNO < 7"));
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_indicatorUpdates, 1);
    // OK still calls the indicator once and hands over exactly one edit, while the item and the
    // set stay as they were.
    QVERIFY(item == before);
    QVERIFY(!m_set->Changed);
    QCOMPARE(edits.size(), 1);

    ReportItem changed = before;
    // Applying the edit to a copy shows what it holds: usage O and the typed text. AdvancedFilter
    // stays 1, since the dialog opened in text mode.
    edits.first()(changed);
    QCOMPARE(changed.RI_QUERY, std::int16_t('O'));
    QCOMPARE(changed.RI_FILTER, QStringLiteral("CUSTNO < 7"));
    QCOMPARE(changed.AdvancedFilter, std::int16_t(1));
    ReportItem expected = before;
    expected.RI_QUERY = 'O';
    expected.RI_FILTER = QStringLiteral("CUSTNO < 7");
    QVERIFY(changed == expected); // nothing else of the item moves
}

// Creates the application object, which the widget tests need.
QTEST_MAIN(TestFrmQuery)
#include "tst_frmquery.moc"
