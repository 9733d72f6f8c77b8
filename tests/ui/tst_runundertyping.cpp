#include "appsettings.h"
#include "frmorvanta.h"
#include "helpdialogs.h"
#include "loadedruntime.h"
#include "recordingprompter.h"
#include "reportset.h"
#include "runtimeaccess.h"
#include "windowlogic.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <sqlite3.h>

using namespace orv;
using namespace orv::test;

namespace {

constexpr int kItems = 32;

bool isProgressWindow(const QWidget *w)
{
    return w && w->window()->inherits("orv::rtdialogs::ProgressWindow");
}

bool isProgressWindow(const QWindow *w)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == w && isProgressWindow(top))
            return true;
    }
    return false;
}

QWidget *visibleProgressWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && isProgressWindow(top))
            return top;
    }
    return nullptr;
}

// A key as the window system delivers it: to the window that has the focus.
void typeToFocus(int key, const QString &text = {})
{
    QWindow *target = QGuiApplication::focusWindow();
    if (!target)
        return;
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key(key), text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, Qt::Key(key), text, Qt::NoModifier);
}

void typeCharToFocus(QChar c)
{
    const int key =
        c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.toLower().unicode() - u'a');
    typeToFocus(key, QString(c));
}

// A click as the window system delivers it: to whatever lies under the pointer.
QWidget *clickAt(const QPoint &global)
{
    QWidget *under = QApplication::widgetAt(global);
    if (under)
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(global));
    return under;
}

} // namespace

// A long set run in the program's window over our real runtime, while a user goes on
// working: typing in the description box and in the help window's search, pressing Escape,
// Space and Enter, clicking where the progress window is and where the indicators are. The
// progress window must never take the focus, and only a click on its Cancel cancels.
class TestRunUnderTyping : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typingAndClickingCancelNothing();
    void cancelOnTheProgressWindowIsObeyed();

private:
    struct Log
    {
        int items = 0;
        QStringList errors;
    };
    Log readLog() const;

    LoadedRuntime m_runtime;
    QTemporaryDir m_dir;
    QString m_setPath;
};

void TestRunUnderTyping::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("ORVANTA_MANUAL", ORVANTA_MANUAL_QCH);
    const QString bin = QStringLiteral(ORVANTA_BINDIR);
    QVERIFY2(m_runtime.loadFile(bin + QStringLiteral("/libttrpt.so")),
             qPrintable(m_runtime.errorString()));
    m_runtime.initRuntimeInstance();

    // Enough rows, sorted on a column without an index, that each report takes a while.
    sqlite3 *db = nullptr;
    QCOMPARE(
        sqlite3_open(m_dir.filePath(QStringLiteral("orders.sqlite")).toUtf8().constData(), &db),
        SQLITE_OK);
    const char *sql =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE ORDERS (ID INTEGER PRIMARY KEY, NAME TEXT, AMT REAL);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 90000)"
        " INSERT INTO ORDERS SELECT i, 'Customer ' || ((i * 7919) % 10007), i / 7.0 FROM n;";
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
    QFile library(m_dir.filePath(QStringLiteral("orders.toml")));
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write("[[report]]\nname = \"Orders\"\ndatasource = \"orders.sqlite\"\n"
                  "master = \"ORDERS\"\nsort = [\"NAME\", \"AMT\"]\n");
    library.close();

    QByteArray set = "FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                     "Instructions::\r\nDisplayInstructions::N\r\n";
    for (int i = 0; i < kItems; ++i) {
        set += "- - - - " + QByteArray::number(i + 1) + " - - - -\r\nRI_REPORT::Orders\r\n" +
               "RI_LIBRARY::" + library.fileName().toUtf8() + "\r\nDescription::Item " +
               QByteArray::number(i) +
               "\r\nRI_OUTFILE::" + m_dir.filePath(QStringLiteral("out%1.csv").arg(i)).toUtf8() +
               "\r\nRI_PRINTER::C\r\nRI_QUERY::S\r\n";
    }
    set += "SetEnd";
    m_setPath = m_dir.filePath(QStringLiteral("long.ovs"));
    QFile file(m_setPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(set);
}

void TestRunUnderTyping::cleanupTestCase()
{
    m_runtime.endRuntimeInstance();
}

TestRunUnderTyping::Log TestRunUnderTyping::readLog() const
{
    Log log;
    QFile file(m_dir.filePath(QStringLiteral("long.log")));
    if (!file.open(QIODevice::ReadOnly))
        return log;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
        if (line.contains(QStringLiteral(" // Q=")))
            ++log.items;
        if (line.startsWith(QStringLiteral("!! ")))
            log.errors << line;
    }
    return log;
}

void TestRunUnderTyping::typingAndClickingCancelNothing()
{
    QFile::remove(m_dir.filePath(QStringLiteral("long.log")));
    AppSettings settings;
    RecordingPrompter prompter;
    RuntimeAccess access(m_runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta window(set, settings, prompter, access);
    set.setView(&window.logic());
    registerHelpDialogs(window, settings, set, prompter, access);
    set.NewSet();
    QVERIFY(set.OpenReportSet(m_setPath, QStringLiteral("long.ovs")));
    window.move(0, 0);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.selectRow(kItems - 1);
    set.CurrentItem = kItems - 1;
    window.logic().EnableControls();

    auto *desc = window.findChild<QLineEdit *>(QStringLiteral("txtDescription"));
    auto *queries = window.findChild<QCheckBox *>(QStringLiteral("chkQueries"));
    QWidget *help = nullptr;
    QLineEdit *search = nullptr;
    const QString question = QStringLiteral("how do i set a timer");
    QString typedInDesc;
    QString typedInSearch;

    // What the user does, one act each time the event loop lets the timer through.
    QStringList faults;
    int progressSeen = 0;
    int clicksOnProgress = 0;
    const auto checkFocus = [&](const char *when) {
        if (isProgressWindow(QGuiApplication::focusWindow()) ||
            isProgressWindow(QApplication::activeWindow()) ||
            isProgressWindow(QApplication::focusWidget()))
            faults
                << QStringLiteral("the progress window has the focus %1").arg(QLatin1String(when));
    };
    const QList<std::function<void()>> acts{
        [&] {
            window.activateWindow();
            desc->setFocus();
        },
        [&] {
            checkFocus("before typing in the description");
            if (QApplication::focusWidget() != desc)
                return;
            // The box holds 40 characters: a full one is emptied first.
            if (desc->text().size() > 30) {
                desc->selectAll();
                typeToFocus(Qt::Key_Backspace);
            }
            const QString before = desc->text();
            for (const QChar c : QStringLiteral("ab c")) {
                typeCharToFocus(c);
                typedInDesc += c;
            }
            typeToFocus(Qt::Key_Escape);
            typeToFocus(Qt::Key_Return, QStringLiteral("\r"));
            if (desc->text() != before + QStringLiteral("ab c"))
                faults << QStringLiteral("the description box got \"%1\" after \"%2\"")
                              .arg(desc->text(), before);
        },
        [&] {
            // Where the Queries indicator is; a click on it during a run does nothing.
            checkFocus("before a click on an indicator");
            const QPoint at = queries->mapToGlobal(queries->rect().center());
            if (isProgressWindow(clickAt(at)))
                ++clicksOnProgress;
        },
        [&] {
            // On the progress window, away from its Cancel button.
            if (QWidget *progress = visibleProgressWindow()) {
                ++progressSeen;
                auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
                QPoint at = progress->mapToGlobal(QPoint(4, 4));
                if (cancel && cancel->rect().contains(cancel->mapFromGlobal(at)))
                    at = progress->mapToGlobal(QPoint(progress->width() - 4, 4));
                clickAt(at);
            }
        },
        [&] {
            // Help -> Search once (it selects the box's text); later the user comes back.
            if (!search) {
                window.findChild<QAction *>(QStringLiteral("mnuHelpSearch"))->trigger();
                help = window.findChild<QWidget *>(QStringLiteral("frmHelp"));
                search = help ? help->findChild<QLineEdit *>(QStringLiteral("txtSearch")) : nullptr;
            } else {
                help->activateWindow();
                search->setFocus();
            }
        },
        [&] {
            checkFocus("before typing in the help search");
            if (!search || QApplication::focusWidget() != search)
                return;
            // A word at a time, with the blank after it.
            const qsizetype from = typedInSearch.size() % question.size();
            qsizetype to = question.indexOf(u' ', from);
            to = to < 0 ? question.size() : to + 1;
            for (qsizetype i = from; i < to; ++i) {
                typeCharToFocus(question.at(i));
                typedInSearch += question.at(i);
            }
        },
        [&] {
            checkFocus("before Escape and Enter in the help window");
            if (!search || QApplication::focusWidget() != search)
                return;
            typeToFocus(Qt::Key_Escape);
            typeToFocus(Qt::Key_Return, QStringLiteral("\r"));
        },
        [&] {
            window.activateWindow();
            window.logic().focusReportList();
        },
        [&] {
            checkFocus("before keys in the main window");
            // File Settings is modal: opened during the run it would hold the run.
            if (window.findChild<QMenu *>(QStringLiteral("mnuOptions"))->menuAction()->isEnabled())
                faults << QStringLiteral("the Options menu is enabled during the run");
            if (QApplication::activeWindow() != &window)
                return;
            // Space in the list would select its current row: it is typed in the box above.
            typeToFocus(Qt::Key_Escape);
            typeToFocus(Qt::Key_Return, QStringLiteral("\r"));
        },
    };
    int act = 0;
    QTimer user;
    user.setInterval(15);
    connect(&user, &QTimer::timeout, [&] {
        acts.at(act % acts.size())();
        ++act;
    });
    user.start();
    window.RunReportSet();
    user.stop();

    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY2(prompter.prompts.isEmpty(), qPrintable(prompter.texts().join(u'\n')));
    const Log log = readLog();
    QCOMPARE(log.items, kItems);
    QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(u'\n')));
    // The user did work during the run, and every key reached the box it was meant for.
    QVERIFY2(act > 3 * acts.size(), qPrintable(QString::number(act)));
    QVERIFY(progressSeen > 0);
    QCOMPARE(clicksOnProgress, 0);
    QVERIFY(!typedInDesc.isEmpty());
    QVERIFY(search);
    QVERIFY(!typedInSearch.isEmpty());
    QCOMPARE(search->text(), typedInSearch);
    set.setView(nullptr);
}

void TestRunUnderTyping::cancelOnTheProgressWindowIsObeyed()
{
    QFile::remove(m_dir.filePath(QStringLiteral("long.log")));
    AppSettings settings;
    RecordingPrompter prompter;
    RuntimeAccess access(m_runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta window(set, settings, prompter, access);
    set.setView(&window.logic());
    set.NewSet();
    QVERIFY(set.OpenReportSet(m_setPath, QStringLiteral("long.ovs")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The third report is cancelled on its progress window; the set goes on with the next.
    int shown = 0;
    bool clicked = false;
    QPointer<QWidget> last;
    QTimer user;
    user.setInterval(5);
    connect(&user, &QTimer::timeout, [&] {
        QWidget *progress = visibleProgressWindow();
        if (!progress || progress == last || clicked)
            return;
        last = progress;
        if (++shown < 3)
            return;
        auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        clicked = clickAt(cancel->mapToGlobal(cancel->rect().center())) == cancel;
    });
    user.start();
    window.RunReportSet();
    user.stop();

    QVERIFY(clicked);
    const Log log = readLog();
    QCOMPARE(log.items, kItems);
    QCOMPARE(log.errors.size(), 1);
    QVERIFY2(log.errors.constFirst().contains(QStringLiteral("Cancelled")),
             qPrintable(log.errors.constFirst()));
    set.setView(nullptr);
}

QTEST_MAIN(TestRunUnderTyping)
#include "tst_runundertyping.moc"
