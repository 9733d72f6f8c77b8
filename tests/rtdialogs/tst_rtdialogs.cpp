// The runtime's own dialogs, each driven offscreen: the modal window is found from a
// zero-time timer, worked like a user would, and closed with OK or Cancel.
#include "datasourcedialog.h"
#include "progresswindow.h"
#include "rtdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace orv::rtdialogs;

namespace {

void onNextModal(std::function<void(QWidget *)> act, int triesLeft = 500)
{
    QTimer::singleShot(0, qApp, [act = std::move(act), triesLeft]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            const QPointer<QWidget> alive(modal); // act may take the window down
            act(modal);
            // A failed check inside act returns early: close the window so the test ends.
            if (auto *dialog = qobject_cast<QDialog *>(alive.data()); dialog && dialog->isVisible())
                dialog->reject();
            return;
        }
        if (triesLeft > 0)
            onNextModal(std::move(act), triesLeft - 1);
    });
}

template <typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

QPushButton *okButton(QWidget *w)
{
    return w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

void pressOk(QWidget *w)
{
    okButton(w)->click();
}

void pressCancel(QWidget *w)
{
    w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
}

// Selects the list entry with that text.
void pick(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}

// A window to open the dialogs over, centred on the screen so that a dialog centred on it
// is not pushed aside by the screen's edge.
std::unique_ptr<QWidget> showHost()
{
    auto host = std::make_unique<QWidget>();
    host->setWindowTitle(QStringLiteral("Host"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    host->setGeometry(QRect(QPoint(0, 0), screen.size() * 3 / 4));
    host->move(screen.center() - host->rect().center());
    host->show();
    host->activateWindow();
    return QTest::qWaitForWindowActive(host.get()) ? std::move(host) : nullptr;
}

// What a window shows of its texts, as a user reads them: a label's "&" marks a mnemonic
// only when the label has a buddy, else it is printed.
QStringList shownAmpersands(QWidget *w)
{
    QStringList shown;
    for (const QLabel *label : w->findChildren<QLabel *>()) {
        if (!label->buddy() && label->textFormat() != Qt::RichText && label->text().contains(u'&'))
            shown << label->text();
    }
    return shown;
}

QStringList texts(const QListWidget *list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

} // namespace

class RtDialogsTest final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QStringList lister(const QString &file, QString *error)
    {
        if (file.endsWith(QLatin1String("sales.toml")))
            return {QStringLiteral("Orders"), QStringLiteral("Sales.Summary")};
        if (file.endsWith(QLatin1String("stock.toml")))
            return {QStringLiteral("Stock")};
        *error = QStringLiteral("Library %1 cannot be read: line 3, column 1").arg(file);
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(widgetsAvailable());
        QVERIFY(m_dir.isValid());
        // Two DSNs in a private ODBC configuration, set before the driver manager is first
        // asked.
        QFile inst(m_dir.filePath(QStringLiteral("odbcinst.ini")));
        QVERIFY(inst.open(QIODevice::WriteOnly));
        inst.write("[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        inst.close();
        QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[OrvAlpha]\nDriver=SQLite3\nDatabase=/tmp/a.sqlite\n\n"
                  "[OrvBeta]\nDriver=SQLite3\nDatabase=/tmp/b.sqlite\n");
        ini.close();
        qputenv("ODBCSYSINI", m_dir.path().toUtf8());
        qputenv("ODBCINSTINI", "odbcinst.ini");
        qputenv("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
    }

    void chooseReportListsTheLibraryAndReturnsTheChoice()
    {
        QStringList shown;
        onNextModal([&](QWidget *w) {
            auto *reports = child<QListWidget>(w, "lstReports");
            shown = texts(reports);
            pick(reports, QStringLiteral("Sales.Summary"));
            pressOk(w);
        });
        const auto r = chooseReport(QStringLiteral("/data/sales.toml"), {}, &lister);
        QVERIFY(r.accepted());
        QCOMPARE(shown, (QStringList{QStringLiteral("Orders"), QStringLiteral("Sales.Summary")}));
        QCOMPARE(r.value.library, QStringLiteral("/data/sales.toml"));
        QCOMPARE(r.value.report, QStringLiteral("Sales.Summary"));
    }

    void chooseReportStartsAtTheGivenReport_data()
    {
        QTest::addColumn<QString>("startReport");
        QTest::addColumn<QString>("selected");
        QTest::newRow("the given one")
            << QStringLiteral("Sales.Summary") << QStringLiteral("Sales.Summary");
        QTest::newRow("letter case ignored")
            << QStringLiteral("sales.SUMMARY") << QStringLiteral("Sales.Summary");
        QTest::newRow("not in the library") << QStringLiteral("Gone") << QStringLiteral("Orders");
        QTest::newRow("none") << QString() << QStringLiteral("Orders");
    }
    void chooseReportStartsAtTheGivenReport()
    {
        QFETCH(QString, startReport);
        QFETCH(QString, selected);
        QString atStart, inOtherLibrary, backAtStart;
        onNextModal([&](QWidget *w) {
            auto *reports = child<QListWidget>(w, "lstReports");
            auto current = [reports] {
                return reports->currentItem() ? reports->currentItem()->text() : QString();
            };
            atStart = current();
            auto *library = child<QLineEdit>(w, "txtLibrary");
            library->setText(QStringLiteral("/data/stock.toml"));
            Q_EMIT library->editingFinished();
            inOtherLibrary = current();
            library->setText(QStringLiteral("/data/sales.toml"));
            Q_EMIT library->editingFinished();
            backAtStart = current();
            pressOk(w);
        });
        const auto r = chooseReport(QStringLiteral("/data/sales.toml"), startReport, &lister);
        QCOMPARE(atStart, selected);
        QCOMPARE(inOtherLibrary, QStringLiteral("Stock"));
        QCOMPARE(backAtStart, selected);
        QCOMPARE(r.value.report, selected);
    }

    // Each of the runtime's dialogs over the program's active window: a child of it (so the
    // window manager keeps it above), centred on it, titled in full, and no label showing a
    // literal "&". The progress window goes beside it instead (see below).
    void windowsOpenCentredOnTheActiveWindow_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("title");
        QTest::newRow("report chooser") << 0 << QStringLiteral("Select Report");
        QTest::newRow("data source") << 1 << QStringLiteral("Select Data Source");
        QTest::newRow("table") << 2 << QStringLiteral("Select Table");
        QTest::newRow("filter") << 3
                                << QStringLiteral("Query - Monthly Sales by Region and Quarter");
        QTest::newRow("destination")
            << 4 << QStringLiteral("Report Destination - Monthly Sales by Region and Quarter");
        QTest::newRow("error") << 6 << QStringLiteral("OrvantaS32");
    }
    void windowsOpenCentredOnTheActiveWindow()
    {
        QFETCH(int, which);
        QFETCH(QString, title);
        const auto host = showHost();
        QVERIFY(host);
        QCOMPARE(hostWindow(), host.get());
        const ReportIdentity report{QStringLiteral("Monthly Sales by Region and Quarter"),
                                    QStringLiteral("/data/sales.toml")};

        QWidget *parent = nullptr;
        QString shownTitle;
        QPoint offCentre(-1000, -1000);
        int width = 0;
        QStringList ampersands;
        auto look = [&](QWidget *w) {
            parent = w->parentWidget();
            shownTitle = w->windowTitle();
            offCentre = w->frameGeometry().center() - host->frameGeometry().center();
            width = w->width();
            ampersands = shownAmpersands(w);
        };
        onNextModal([&](QWidget *w) {
            look(w);
            w->close();
        });
        switch (which) {
        case 0:
            chooseReport(QStringLiteral("/data/sales.toml"), {}, &lister);
            break;
        case 1:
            chooseDataSource({}, m_dir.path());
            break;
        case 2:
            chooseTable({QStringLiteral("ORDERS")}, {}, QStringLiteral("sales.sqlite"));
            break;
        case 3:
            promptFilter({}, {QStringLiteral("AMT")}, report);
            break;
        case 4:
            promptDestination({}, report);
            break;
        default:
            showError(QStringLiteral("OrvantaS32"), QStringLiteral("Field NAMEX does not exist"));
            break;
        }
        QCOMPARE(parent, host.get());
        QCOMPARE(shownTitle, title);
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        // Wide enough for the title in a bold title bar font.
        QFont bold = host->font();
        bold.setBold(true);
        QVERIFY2(width > QFontMetrics(bold).horizontalAdvance(title),
                 qPrintable(QString::number(width)));
        QVERIFY2(ampersands.isEmpty(), qPrintable(ampersands.join(u'|')));
    }

    void runTimePromptsNameTheReport_data()
    {
        QTest::addColumn<bool>("destination");
        QTest::newRow("destination") << true;
        QTest::newRow("filter") << false;
    }
    void runTimePromptsNameTheReport()
    {
        QFETCH(bool, destination);
        QString name, library, libraryTip;
        onNextModal([&](QWidget *w) {
            name = child<QLabel>(w, "lblReport")->text();
            library = child<QLabel>(w, "lblLibrary")->text();
            libraryTip = child<QLabel>(w, "lblLibrary")->toolTip();
            pressCancel(w);
        });
        const ReportIdentity report{QStringLiteral("Monthly Sales"),
                                    QStringLiteral("/data/finance/sales.toml")};
        if (destination)
            promptDestination({}, report);
        else
            promptFilter({}, {}, report);
        QCOMPARE(name, QStringLiteral("Monthly Sales"));
        QCOMPARE(library, QStringLiteral("sales.toml"));
        QCOMPARE(libraryTip, QStringLiteral("/data/finance/sales.toml"));
    }

    // The window the dialog opened over goes away while it is open (the program closed it):
    // the dialog goes with it and the answer is Cancel, without a second delete.
    void hostDestroyedWhileOpenCancels()
    {
        auto host = showHost();
        QVERIFY(host);
        onNextModal([&](QWidget *) { host.reset(); });
        const auto r = chooseReport(QStringLiteral("/data/sales.toml"), {}, &lister);
        QVERIFY(!host);
        QCOMPARE(r.outcome, Outcome::Cancelled);
    }

    void chooseReportFollowsAnotherLibraryAndShowsItsFailure()
    {
        QString failure;
        bool okWhileFailing = true;
        onNextModal([&](QWidget *w) {
            auto *library = child<QLineEdit>(w, "txtLibrary");
            library->setText(QStringLiteral("/data/broken.toml"));
            Q_EMIT library->editingFinished();
            failure = child<QLabel>(w, "lblError")->text();
            okWhileFailing = okButton(w)->isEnabled();
            library->setText(QStringLiteral("/data/stock.toml"));
            Q_EMIT library->editingFinished();
            pressOk(w); // "Stock", the first report, is selected
        });
        const auto r = chooseReport(QStringLiteral("/data/sales.toml"), {}, &lister);
        QVERIFY(failure.contains(QStringLiteral("line 3, column 1")));
        QVERIFY(!okWhileFailing);
        QVERIFY(r.accepted());
        QCOMPARE(r.value.library, QStringLiteral("/data/stock.toml"));
        QCOMPARE(r.value.report, QStringLiteral("Stock"));
    }

    void cancelAnswersCancelled_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("report") << 0;
        QTest::newRow("data source") << 1;
        QTest::newRow("table") << 2;
        QTest::newRow("filter") << 3;
        QTest::newRow("destination") << 4;
    }
    void cancelAnswersCancelled()
    {
        QFETCH(int, which);
        onNextModal([](QWidget *w) { pressCancel(w); });
        Outcome outcome = Outcome::Accepted;
        QString message;
        auto take = [&](const auto &r) {
            outcome = r.outcome;
            message = r.message;
        };
        switch (which) {
        case 0:
            take(chooseReport(QStringLiteral("/data/sales.toml"), {}, &lister));
            break;
        case 1:
            take(chooseDataSource(QStringLiteral("OrvAlpha"), m_dir.path()));
            break;
        case 2:
            take(chooseTable({QStringLiteral("ORDERS")}, QStringLiteral("ORDERS"), {}));
            break;
        case 3:
            take(promptFilter(QStringLiteral("AMT > 5"), {}, {}));
            break;
        default:
            take(promptDestination(QStringLiteral("/tmp/out.txt"), {}));
            break;
        }
        QCOMPARE(outcome, Outcome::Cancelled);
        QVERIFY(!message.isEmpty());
    }

    void dataSourceListsTheDsnsOrTakesAFile()
    {
        const QStringList dsns = odbcDataSourceNames();
        QVERIFY2(dsns.contains(QStringLiteral("OrvAlpha")) &&
                     dsns.contains(QStringLiteral("OrvBeta")),
                 qPrintable(dsns.join(u',')));

        QString preselected;
        onNextModal([&](QWidget *w) {
            auto *list = child<QListWidget>(w, "lstDataSources");
            preselected = list->currentItem() ? list->currentItem()->text() : QString();
            pick(list, QStringLiteral("OrvBeta"));
            pressOk(w);
        });
        auto r = chooseDataSource(QStringLiteral("orvalpha"), m_dir.path());
        QCOMPARE(preselected, QStringLiteral("OrvAlpha"));
        QVERIFY(r.accepted());
        QCOMPARE(r.value, QStringLiteral("OrvBeta"));

        // A file inside the library's folder comes back relative to it; typing one drops the
        // DSN chosen before.
        onNextModal([&](QWidget *w) {
            pick(child<QListWidget>(w, "lstDataSources"), QStringLiteral("OrvAlpha"));
            QTest::keyClicks(child<QLineEdit>(w, "txtFile"),
                             m_dir.filePath(QStringLiteral("data/sales.sqlite")));
            pressOk(w);
        });
        r = chooseDataSource({}, m_dir.path());
        QVERIFY(r.accepted());
        QCOMPARE(r.value, QStringLiteral("data/sales.sqlite"));

        // A file that does not exist is said so as it is typed, and may still be chosen.
        bool missingShown = false;
        onNextModal([&](QWidget *w) {
            QTest::keyClicks(child<QLineEdit>(w, "txtFile"), QStringLiteral("/elsewhere/x.db"));
            missingShown = child<QLabel>(w, "lblFileMissing")->isVisible();
            pressOk(w);
        });
        r = chooseDataSource({}, m_dir.path());
        QCOMPARE(r.value, QStringLiteral("/elsewhere/x.db"));
        QVERIFY(missingShown);
    }

    void serverWritesTheUriWithoutAPassword()
    {
        // The item's URI held a password: it is shown and handed back without it. The port
        // follows the type while it is the default.
        QString shown;
        bool okWhileBadPort = true;
        QString portForMariaDb;
        QString preview;
        onNextModal([&](QWidget *w) {
            shown = child<QLineEdit>(w, "txtServer")->text();
            onNextModal([&](QWidget *server) {
                QCOMPARE(server->objectName(), QStringLiteral("frmServer"));
                QCOMPARE(child<QLineEdit>(server, "txtUser")->text(), QStringLiteral("orvanta"));
                child<QComboBox>(server, "cboServerType")->setCurrentIndex(1);
                portForMariaDb = child<QLineEdit>(server, "txtPort")->text();
                auto *host = child<QLineEdit>(server, "txtHost");
                host->clear();
                QTest::keyClicks(host, QStringLiteral("db.example.org"));
                auto *port = child<QLineEdit>(server, "txtPort");
                port->setText(QStringLiteral("0"));
                okWhileBadPort = okButton(server)->isEnabled();
                port->setText(QStringLiteral("3307"));
                auto *database = child<QLineEdit>(server, "txtDatabase");
                database->clear();
                QTest::keyClicks(database, QStringLiteral("sales 2"));
                preview = child<QLabel>(server, "lblUri")->text();
                pressOk(server);
            });
            child<QPushButton>(w, "cmdServer")->click();
            pressOk(w);
        });
        const auto r = chooseDataSource(
            QStringLiteral("postgresql://orvanta:secret@127.0.0.1:5432/orvtest"), m_dir.path());
        QCOMPARE(shown, QStringLiteral("postgresql://orvanta@127.0.0.1:5432/orvtest"));
        QCOMPARE(portForMariaDb, QStringLiteral("3306"));
        QVERIFY(!okWhileBadPort);
        const QString uri = QStringLiteral("mariadb://orvanta@db.example.org:3307/sales%202");
        QCOMPARE(preview, uri);
        QVERIFY(r.accepted());
        QCOMPARE(r.value, uri);
    }

    void sqliteFileThatDoesNotExist_data()
    {
        QTest::addColumn<QString>("file"); // "@" is the base folder
        QTest::addColumn<bool>("missing");
        QTest::newRow("nothing typed") << QString() << false;
        QTest::newRow("existing, absolute") << QStringLiteral("@/here.sqlite") << false;
        QTest::newRow("existing, relative to the library")
            << QStringLiteral("here.sqlite") << false;
        QTest::newRow("blanks around") << QStringLiteral("  here.sqlite ") << false;
        QTest::newRow("missing, absolute") << QStringLiteral("@/gone.sqlite") << true;
        QTest::newRow("missing, relative") << QStringLiteral("gone.sqlite") << true;
        QTest::newRow("a folder is no database") << QStringLiteral("@") << true;
        QTest::newRow("a server URI is no file")
            << QStringLiteral("postgresql://localhost/demo") << false;
    }

    void sqliteFileThatDoesNotExist()
    {
        QFETCH(QString, file);
        QFETCH(bool, missing);
        QFile here(m_dir.filePath(QStringLiteral("here.sqlite")));
        QVERIFY(here.open(QIODevice::WriteOnly));
        here.close();
        file.replace(u'@', m_dir.path());
        QCOMPARE(DataSourceDialog::fileIsMissing(file, m_dir.path()), missing);
    }

    void tableChooserPreselectsAndReturnsTheChoice()
    {
        QString preselected;
        bool okWithout = true;
        onNextModal([&](QWidget *w) {
            auto *list = child<QListWidget>(w, "lstTables");
            preselected = list->currentItem()->text();
            QCOMPARE(child<QLabel>(w, "lblDataSource")->text(), QStringLiteral("sales.sqlite"));
            list->setCurrentItem(nullptr);
            okWithout = okButton(w)->isEnabled();
            pick(list, QStringLiteral("REGIONS"));
            pressOk(w);
        });
        const auto r = chooseTable({QStringLiteral("ORDERS"), QStringLiteral("REGIONS")},
                                   QStringLiteral("orders"), QStringLiteral("sales.sqlite"));
        QCOMPARE(preselected, QStringLiteral("ORDERS"));
        QVERIFY(!okWithout);
        QVERIFY(r.accepted());
        QCOMPARE(r.value, QStringLiteral("REGIONS"));
    }

    void filterPromptReturnsTheTypedQuery()
    {
        onNextModal([](QWidget *w) {
            auto *text = child<QPlainTextEdit>(w, "txtFilter");
            QCOMPARE(text->toPlainText(), QStringLiteral("AMT > 5"));
            text->clear();
            auto *fields = child<QListWidget>(w, "lstFields");
            Q_EMIT fields->itemDoubleClicked(fields->item(1));
            QTest::keyClicks(text, QStringLiteral(" = 'West'"));
            pressOk(w);
        });
        const auto r = promptFilter(QStringLiteral("AMT > 5"),
                                    {QStringLiteral("AMT"), QStringLiteral("REG.REGION")}, {});
        QVERIFY(r.accepted());
        QCOMPARE(r.value, QStringLiteral("REG.REGION = 'West'"));
    }

    void destinationPrompt_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<char>("code");
        QTest::addColumn<QString>("expectedFile");
        QTest::newRow("printer needs no file")
            << QStringLiteral("Printer") << QString() << 'P' << QString();
        QTest::newRow("print to file")
            << QStringLiteral("Print to File") << QStringLiteral(" /tmp/r.pdf ") << ' '
            << QStringLiteral("/tmp/r.pdf");
        QTest::newRow("worksheet")
            << QStringLiteral("Worksheet (WKS)") << QStringLiteral("/tmp/r.wks") << 'W'
            << QStringLiteral("/tmp/r.wks");
    }
    void destinationPrompt()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(char, code);
        QFETCH(QString, expectedFile);
        onNextModal([&](QWidget *w) {
            auto *box = child<QComboBox>(w, "cboDestination");
            QCOMPARE(box->count(), 8);
            box->setCurrentIndex(box->findText(entry));
            auto *edit = child<QLineEdit>(w, "txtRI_OUTFILE");
            QCOMPARE(edit->isEnabled(), code != 'P');
            if (edit->isEnabled())
                edit->setText(file);
            pressOk(w);
        });
        const auto r = promptDestination(QStringLiteral("/tmp/old.txt"), {});
        QVERIFY(r.accepted());
        QCOMPARE(r.value.destination, code);
        QCOMPARE(r.value.outputFile, expectedFile);
    }

    void destinationPromptRefusesAMissingFile()
    {
        QString message;
        bool stillOpen = false;
        onNextModal([&](QWidget *w) {
            auto *box = child<QComboBox>(w, "cboDestination");
            box->setCurrentIndex(box->findText(QStringLiteral("Text File")));
            child<QLineEdit>(w, "txtRI_OUTFILE")->setText(QStringLiteral("   "));
            pressOk(w);
            message = child<QLabel>(w, "lblMessage")->text();
            stillOpen = w->isVisible();
            child<QLineEdit>(w, "txtRI_OUTFILE")->setText(QStringLiteral("/tmp/out.txt"));
            pressOk(w);
        });
        const auto r = promptDestination({}, {});
        QCOMPARE(
            message,
            QStringLiteral("Please enter an output file, or select 'Printer' as the destination."));
        QVERIFY(stillOpen);
        QVERIFY(r.accepted());
        QCOMPARE(r.value.destination, 'T');
        QCOMPARE(r.value.outputFile, QStringLiteral("/tmp/out.txt"));
    }

    void progressWindowShowsCountsAndRaisesTheCancelFlag()
    {
        auto window = ProgressWindow::open(QStringLiteral("Orders"), QStringLiteral("Orders"));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        window->setProgress(12345, 7);
        QCOMPARE(child<QLabel>(window.get(), "lblRows")->text(), QLocale().toString(12345));
        QCOMPARE(child<QLabel>(window.get(), "lblPages")->text(), QStringLiteral("7"));
        QVERIFY(!window->cancelRequested());
        child<QPushButton>(window.get(), "cmdCancel")->click();
        QVERIFY(window->cancelRequested());
        QVERIFY(window->isVisible()); // closed by the run once it has stopped
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
    }

    // The progress window's place, as frame geometries on a 1024x768 screen with a task
    // bar of 40 at its foot.
    void progressWindowPlace_data()
    {
        QTest::addColumn<QRect>("host");
        QTest::addColumn<QRect>("expected");
        // Room at the right: beside the host, level with its foot.
        QTest::newRow("beside") << QRect(0, 0, 660, 480) << QRect(664, 340, 300, 140);
        // The host at the right edge: at its left.
        QTest::newRow("left") << QRect(364, 100, 660, 480) << QRect(60, 440, 300, 140);
        // Wide host: under it, at its right end.
        QTest::newRow("foot") << QRect(0, 0, 1000, 500) << QRect(700, 504, 300, 140);
        // Wide host low on the screen: above it.
        QTest::newRow("above") << QRect(0, 300, 1000, 428) << QRect(700, 156, 300, 140);
        // A host that fills the screen: inside the screen, at the host's bottom right
        // (the status line).
        QTest::newRow("full") << QRect(0, 0, 1024, 728) << QRect(724, 588, 300, 140);
        // A host partly off the screen: the window stays on the screen.
        QTest::newRow("off screen") << QRect(800, 500, 660, 480) << QRect(496, 588, 300, 140);
    }
    void progressWindowPlace()
    {
        QFETCH(QRect, host);
        QFETCH(QRect, expected);
        QCOMPARE(orv::rtdialogs::progressWindowPlace(host, QSize(300, 140), QRect(0, 0, 1024, 728)),
                 expected);
    }

    // The progress window belongs to the program's window (not to the window that happens
    // to be active: the help window, say), opens beside it without covering it, takes no
    // focus, and keys never cancel it; its Cancel button does.
    void progressWindowTakesNoFocusAndOpensBesideTheProgramWindow()
    {
        auto host = std::make_unique<QWidget>();
        host->setWindowTitle(QStringLiteral("Host"));
        host->setGeometry(10, 10, 300, 200);
        auto *box = new QLineEdit(host.get());
        host->show();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        auto *other = new QWidget(host.get(), Qt::Window); // the help window, say
        other->setGeometry(200, 100, 200, 100);
        auto *otherBox = new QLineEdit(other);
        other->show();
        other->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), other);
        otherBox->setFocus();

        const QString title = QStringLiteral("Monthly Sales by Region and Quarter");
        const auto window = ProgressWindow::open(title, QStringLiteral("Monthly sales"));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(20);
        QCOMPARE(window->parentWidget(), host.get());
        QCOMPARE(window->windowTitle(), QStringLiteral("Running Report - ") + title);
        QFont bold = host->font();
        bold.setBold(true);
        QVERIFY(window->width() > QFontMetrics(bold).horizontalAdvance(window->windowTitle()));
        QVERIFY(shownAmpersands(window.get()).isEmpty());
        QVERIFY2(!window->frameGeometry().intersects(host->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(
            window->frameGeometry()));

        QCOMPARE(QApplication::activeWindow(), other);
        QCOMPARE(QApplication::focusWidget(), otherBox);
        QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        auto *cancel = child<QPushButton>(window.get(), "cmdCancel");
        QCOMPARE(cancel->focusPolicy(), Qt::NoFocus);
        QVERIFY(!cancel->autoDefault() && !cancel->isDefault());
        for (QWidget *target : {static_cast<QWidget *>(otherBox), static_cast<QWidget *>(box),
                                static_cast<QWidget *>(window.get())}) {
            for (const Qt::Key key :
                 {Qt::Key_Escape, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_A}) {
                QTest::keyClick(target, key);
                QVERIFY2(!window->cancelRequested(),
                         qPrintable(QLatin1String(target->metaObject()->className()) +
                                    QString::number(key)));
            }
        }
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!window->cancelRequested());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(window->cancelRequested());
    }

    void showErrorShowsACriticalMessage()
    {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        onNextModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        showError(QStringLiteral("Orvanta"), QStringLiteral("Field NAMEX does not exist"));
        QCOMPARE(text, QStringLiteral("Field NAMEX does not exist"));
        QCOMPARE(icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(RtDialogsTest)
#include "tst_rtdialogs.moc"
