// The engine's parts linked directly: the library format, pagination, and a run that the
// event loop cancels.
#include "datasource.h"
#include "library/reportlibrary.h"
#include "messagefit.h"
#include "outputname.h"
#include "recordingsink.h"
#include "reportsession.h"
#include "textlayout.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <sqlite3.h>

using namespace orv::engine;
using orv::test::RecordingSink;

// QTest runs each private slot as a test, and a slot named with the suffix _data fills the table
// of rows that its partner slot reads back through QFETCH, once per row. The slots share no state:
// each one builds its own library, sink, context or session.
class EngineCoreTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a library text with the start of the error it must give. An empty error means
    // the text must load. An expected error that does not begin with "Line" may appear anywhere in
    // the message.
    void libraryFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: loads
        // Sets every report, join and column key at once, so that libraryFormat can check how each
        // value is stored. The parameters table mixes a whole number, a string and a decimal.
        QTest::newRow("complete") << QStringLiteral(
                                         "[[report]]\nname = \"A\"\ntitle = \"T @P\"\ndatasource = "
                                         "\"x.db\"\nmaster = \"M\"\n"
                                         "filter = \"F = 1\"\nsort = \"F DESC\"\nparameters = { P "
                                         "= 1, Q = \"q\", R = 2.5 }\n"
                                         "lines_per_page = 20\n[[report.join]]\nalias = "
                                         "\"J\"\ntable = \"T\"\non = \"K = J.K\"\n"
                                         "type = \"inner\"\n[[report.column]]\nfield = \"F\"\nname "
                                         "= \"N\"\nheading = \"H\"\n"
                                         "width = 5\nalign = \"center\"\ntotal = \"avg\"\n")
                                  << QString();
        // A library with no reports is not a fault: it loads with nothing in it.
        QTest::newRow("empty file") << QString() << QString();
        QTest::newRow("syntax") << QStringLiteral("[[report]]\nname = \"A\nmaster = \"M\"\n")
                                << QStringLiteral("Line 2, column");
        QTest::newRow("no master")
            << QStringLiteral("[[report]]\nname = \"A\"\n")
            << QStringLiteral("Line 1, column 1: report 'A' needs a master table");
        QTest::newRow("same name twice")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report]]\nname = "
                              "\"a\"\nmaster = \"M\"\n")
            << QStringLiteral("Line 4, column 1: report 'a' twice");
        // Value faults point at the value itself: "lines_per_page = " is 17 characters, so the 3
        // stands in column 18.
        QTest::newRow("lines per page")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\nlines_per_page = 3\n")
            << QStringLiteral("Line 4, column 18: 'lines_per_page' must be a whole number from 10");
        // "total = " is 8 characters, so the value starts in column 9. "median" is not in the
        // allowed list.
        QTest::newRow("total")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.column]]\nfield "
                              "= \"F\"\ntotal = \"median\"\n")
            << QStringLiteral("Line 6, column 9: 'total' must be one of sum, count, avg, min, max");
        // A join lacking one of its three keys is placed at its [[report.join]] header.
        QTest::newRow("join without on")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.join]]\nalias = "
                              "\"J\"\ntable = \"T\"\n")
            << QStringLiteral("Line 4, column 1: a join needs alias, table and on");
        // Joins may also be written as an inline array. Aliases clash regardless of case ("J" and
        // "j"), and the expected text is matched anywhere in the message.
        QTest::newRow("alias twice")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n"
                              "join = [{alias = \"J\", table = \"T\", on = \"A = J.A\"},"
                              " {alias = \"j\", table = \"U\", on = \"A = j.A\"}]\n")
            << QStringLiteral("join alias 'j' twice");
        // burst_mail is refused unless the report also has at least one group.
        QTest::newRow("burst_mail without a group")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\nburst_mail = \"E\"\n")
            << QStringLiteral("report 'A': burst_mail needs a [[report.group]]");
        // A misspelt key is named, along with the report it sits in and the file name given as the
        // second argument of loadFromText.
        QTest::newRow("names the report and the file")
            << QStringLiteral("[[report]]\nname = \"Sales\"\ntitel = \"x\"\nmaster = \"M\"\n")
            << QStringLiteral("Line 3, column 1: unknown key 'titel' in a report (report 'Sales' "
                              "of test.toml)");
        // When the name itself is absent, only the file can be named.
        QTest::newRow("names the file before the report's name")
            << QStringLiteral("[[report]]\nmaster = \"M\"\n")
            << QStringLiteral("Line 1, column 1: a report needs a name (test.toml)");
        // Values are taken regardless of case: "Landscape" is accepted, and "letter" is stored as
        // "Letter", as libraryFormat checks.
        QTest::newRow("page keys")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\nsubtitle = \"For @P\"\n"
                              "orientation = \"Landscape\"\npaper = \"letter\"\nmargin_mm = 12.5\n"
                              "banding = true\n")
            << QString();
        // "orientation = " is 14 characters, so the bad value starts in column 15.
        QTest::newRow("orientation")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\norientation = \"wide\"\n")
            << QStringLiteral(
                   "Line 4, column 15: 'orientation' must be one of portrait, landscape");
        QTest::newRow("paper")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\npaper = \"A3\"\n")
            << QStringLiteral("Line 4, column 9: 'paper' must be one of a4, letter, legal");
        QTest::newRow("margin")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\nmargin_mm = 80\n")
            << QStringLiteral("Line 4, column 13: 'margin_mm' must be a number from 0 to 50");
        QTest::newRow("banding")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\nbanding = \"yes\"\n")
            << QStringLiteral("Line 4, column 11: 'banding' must be true or false");
        // The second group's field keeps its sort word verbatim ("S DESC"). It sets no subtotals,
        // so libraryFormat expects the default of true.
        QTest::newRow("groups and formats")
            << QStringLiteral(
                   "[[report]]\nname = \"A\"\nmaster = \"M\"\nlocale = \"de_DE\"\n"
                   "[[report.group]]\nfield = \"R\"\nheader = \"Region {value}\"\n"
                   "new_page = true\nsubtotals = false\n[[report.group]]\nfield = \"S DESC\"\n"
                   "[[report.column]]\nfield = \"F\"\nformat = \"#,##0.00;(#,##0.00)\"\n"
                   "empty_text = \"-\"\n")
            << QString();
        // "format = " is 9 characters, so format faults point at column 10. "0.0.0" holds two
        // decimal points and is refused.
        QTest::newRow("bad number format")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.column]]\nfield "
                              "= \"F\"\nformat = \"0.0.0\"\n")
            << QStringLiteral("Line 6, column 10: 'format': '0.0.0' is not a number format");
        // Exactly 256 characters is the longest format that is accepted.
        QTest::newRow("format at its longest")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.column]]\nfield "
                              "= \"F\"\nformat = \"%1\"\n")
                   .arg(QString(256, u'd'))
            << QString();
        // The length limit applies whatever kind of format the text looks like. This row, the
        // number-like one and the yes/no one all go past it.
        QTest::newRow("date format too long")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.column]]\nfield "
                              "= \"F\"\nformat = \"%1\"\n")
                   .arg(QString(8000, u'd'))
            << QStringLiteral("Line 6, column 10: 'format': a format has at most 256 characters");
        QTest::newRow("number format too long")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.column]]\nfield "
                              "= \"F\"\nformat = \"#,##0.%1\"\n")
                   .arg(QString(100000, u'0'))
            << QStringLiteral("Line 6, column 10: 'format': a format has at most 256 characters");
        // "Yes;" plus 253 letters makes 257 characters, one past the limit.
        QTest::newRow("logical format too long")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.column]]\nfield "
                              "= \"F\"\nformat = \"Yes;%1\"\n")
                   .arg(QString(253, u'n'))
            << QStringLiteral("Line 6, column 10: 'format': a format has at most 256 characters");
        // 1001 is one past the widest allowed column width.
        QTest::newRow("width past the widest")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.column]]\nfield "
                              "= \"F\"\nwidth = 1001\n")
            << QStringLiteral("Line 6, column 9: 'width' must be a whole number from 1 to 1000");
        QTest::newRow("unknown locale")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\nlocale = \"xx_QQ\"\n")
            << QStringLiteral("Line 4, column 10: 'locale': xx_QQ is not a known locale");
        // A group without a field is placed at its [[report.group]] header.
        QTest::newRow("group without field")
            << QStringLiteral(
                   "[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.group]]\nheader = \"H\"\n")
            << QStringLiteral("Line 4, column 1: a group needs a field");
        QTest::newRow("unknown group key")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.group]]\nfield = "
                              "\"R\"\nsum = true\n")
            << QStringLiteral("Line 6, column 1: unknown key 'sum' in a group");
        QTest::newRow("new_page not a logical")
            << QStringLiteral("[[report]]\nname = \"A\"\nmaster = \"M\"\n[[report.group]]\nfield = "
                              "\"R\"\nnew_page = \"yes\"\n")
            << QStringLiteral("Line 6, column 12: 'new_page' must be true or false");
        // A single-table [report] is refused: reports must be an array of tables.
        QTest::newRow("report as a table")
            << QStringLiteral("[report]\nname = \"A\"\n")
            << QStringLiteral("Line 1, column 1: reports must be written as [[report]]");
    }
    // Checks that load success matches whether an error was expected. For rows that load, the
    // expected error is empty, and every string starts with the empty string, so the second check
    // passes as well.
    void libraryFormat()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        ReportLibrary library;
        const auto loaded = library.loadFromText(text, QStringLiteral("test.toml"));
        QCOMPARE(loaded.ok, error.isEmpty());
        QVERIFY2(loaded.error.startsWith(error) ||
                     (!error.startsWith(QStringLiteral("Line")) && loaded.error.contains(error)),
                 qPrintable(loaded.error));
        // The extra checks run only for the rows whose stored values matter. find("a") reaches
        // report "A", so lookup ignores letter case.
        if (QTest::currentDataTag() == QByteArray("complete")) {
            const auto r = library.find(QStringLiteral("a"));
            QVERIFY(r);
            // A sort written as one string becomes a list of one entry.
            QCOMPARE(r->sort, QStringList{QStringLiteral("F DESC")});
            QCOMPARE(r->parameters.size(), 3);
            // Parameter values are kept as text in the order written, so R = 2.5 is the third
            // entry with the default "2.5".
            QCOMPARE(r->parameters.at(2).defaultValue, QStringLiteral("2.5"));
            // type = "inner" is stored as the flag inner = true.
            QCOMPARE(r->joins.first().inner, true);
            QCOMPARE(r->columns.first().total, Total::Avg);
            QCOMPARE(r->columns.first().align, Align::Center);
            QCOMPARE(r->linesPerPage, 20);
            // Without the page keys: the defaults.
            QCOMPARE(r->page.landscape, false);
            QCOMPARE(r->page.paper, QString());
            QCOMPARE(r->page.marginMm, 15.0);
            QCOMPARE(r->page.banding, false);
        }
        if (QTest::currentDataTag() == QByteArray("page keys")) {
            const auto r = library.find(QStringLiteral("a"));
            QVERIFY(r);
            QCOMPARE(r->page.subtitle, QStringLiteral("For @P"));
            QCOMPARE(r->page.landscape, true);
            QCOMPARE(r->page.paper, QStringLiteral("Letter"));
            QCOMPARE(r->page.marginMm, 12.5);
            QCOMPARE(r->page.banding, true);
        }
        if (QTest::currentDataTag() == QByteArray("groups and formats")) {
            const auto r = library.find(QStringLiteral("A"));
            QVERIFY(r);
            QCOMPARE(r->locale, QStringLiteral("de_DE"));
            QCOMPARE(r->groups.size(), 2);
            QCOMPARE(r->groups.at(0).header, QStringLiteral("Region {value}"));
            QCOMPARE(r->groups.at(0).newPage, true);
            QCOMPARE(r->groups.at(0).subtotals, false);
            QCOMPARE(r->groups.at(1).field, QStringLiteral("S DESC"));
            QCOMPARE(r->groups.at(1).subtotals, true);
            QCOMPARE(r->columns.first().format, QStringLiteral("#,##0.00;(#,##0.00)"));
            QCOMPARE(r->columns.first().emptyText, QStringLiteral("-"));
        }
    }

    // The place of a fault comes as numbers too, the same as the message gives it; every
    // fault of the text has one.
    void libraryErrorPosition_data() { libraryFormat_data(); }
    // Every failing row, including those whose expected error is matched anywhere in the message,
    // must begin its message with "Line N, column M: ". The numbers in loaded.line and
    // loaded.column must equal those in the text. A load that succeeds reports 0 and 0.
    void libraryErrorPosition()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        ReportLibrary library;
        const auto loaded = library.loadFromText(text, QStringLiteral("test.toml"));
        if (loaded.ok) {
            QCOMPARE(loaded.line, 0);
            QCOMPARE(loaded.column, 0);
            return;
        }
        // Anchored at the start, so a position quoted elsewhere in the message does not count.
        const QRegularExpression place(QStringLiteral("^Line (\\d+), column (\\d+): "));
        const QRegularExpressionMatch shown = place.match(loaded.error);
        QVERIFY2(shown.hasMatch(), qPrintable(loaded.error));
        QCOMPARE(loaded.line, shown.captured(1).toInt());
        QCOMPARE(loaded.column, shown.captured(2).toInt());
        // Positions count from 1, so 0 can only mean "no position".
        QVERIFY(loaded.line > 0 && loaded.column > 0);
    }

    // The size is known before the file is read; one just at the limit is read (and fails
    // as TOML here, which is not a size failure).
    void libraryFileSize_data()
    {
        // file is both the name written in the temporary folder and the display name given to
        // load, which the error message repeats.
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size"); // made sparse; -1: the file as it is
        QTest::addColumn<bool>("tooLarge");
        // One byte past kMaxFileSize must be refused from the size alone.
        QTest::newRow("one byte over")
            << QStringLiteral("over.toml") << ReportLibrary::kMaxFileSize + 1 << true;
        // 1 << 30 bytes is a gibibyte. resize makes the file sparse, so the row needs no real disk
        // space.
        QTest::newRow("a gigabyte") << QStringLiteral("huge.toml") << (qint64(1) << 30) << true;
        // At exactly the limit the file passes the size check and is parsed.
        QTest::newRow("at the limit")
            << QStringLiteral("limit.toml") << ReportLibrary::kMaxFileSize << false;
        // A device tells no size: only the bounded read stops it.
        QTest::newRow("endless, no size") << QStringLiteral("/dev/zero") << qint64(-1) << true;
    }
    void libraryFileSize()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(bool, tooLarge);
        QTemporaryDir dir;
        QString path = file;
        // A negative size leaves the path as given, so the device is read directly and nothing is
        // created.
        if (size >= 0) {
            path = dir.filePath(file);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[[report]]\nname = \"A\"\nmaster = \"M\"\n");
            QVERIFY(f.resize(size));
        }
        ReportLibrary library;
        const auto loaded = library.load(path, file);
        QVERIFY(!loaded.ok);
        if (tooLarge) {
            QCOMPARE(loaded.error,
                     QStringLiteral("Report library larger than 16 MiB, not read: ") + file);
            QCOMPARE(loaded.line, 0);
        } else {
            QVERIFY2(loaded.error.startsWith(QStringLiteral("Line 4, column")),
                     qPrintable(loaded.error));
        }
    }

    // masked is what maskPassword must return, and holds is what holdsPassword must return, for
    // the same text and password.
    void passwordMasking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("masked");
        QTest::addColumn<bool>("holds");
        // Short passwords are never masked: every "a" of the text would be.
        QTest::newRow("one letter")
            << QStringLiteral("Cannot open the ODBC data source X") << QStringLiteral("a")
            << QStringLiteral("Cannot open the ODBC data source X") << false;
        // Three letters are too short to be masked, yet the password is still detected, because it
        // stands alone between a space or a comma and the text's end.
        QTest::newRow("short, standing alone")
            << QStringLiteral("user abc, password abc") << QStringLiteral("abc")
            << QStringLiteral("user abc, password abc") << true;
        // The password counts as standing alone between "/" and a space; each such match becomes
        // "***".
        QTest::newRow("whole") << QStringLiteral("login of scott/tiger42 failed")
                               << QStringLiteral("tiger42")
                               << QStringLiteral("login of scott/*** failed") << true;
        // Both ends of the text count as boundaries, and every occurrence is replaced.
        QTest::newRow("twice, at both ends")
            << QStringLiteral("s3cret s3cret") << QStringLiteral("s3cret")
            << QStringLiteral("*** ***") << true;
        // Inside a longer word the text is neither masked nor reported as present.
        QTest::newRow("inside a word")
            << QStringLiteral("a secretive driver") << QStringLiteral("secret")
            << QStringLiteral("a secretive driver") << false;
        // The password ";pw!" begins and ends with signs, so the letter x just before it does not
        // block the match. "PWD=x;pw!;" becomes "PWD=x***;". Four characters are enough to be
        // masked.
        QTest::newRow("signs at its ends") << QStringLiteral("PWD=x;pw!;") << QStringLiteral(";pw!")
                                           << QStringLiteral("PWD=x***;") << true;
        // In a connection string, the value between "PWD=" and ";" is masked.
        QTest::newRow("attribute") << QStringLiteral("DSN=Sales;PWD=Sup3rSecret;UID=scott")
                                   << QStringLiteral("Sup3rSecret")
                                   << QStringLiteral("DSN=Sales;PWD=***;UID=scott") << true;
        // Matching is case-sensitive, so "SECRET" does not hold "secret".
        QTest::newRow("letter case differs") << QStringLiteral("SECRET") << QStringLiteral("secret")
                                             << QStringLiteral("SECRET") << false;
        // An empty password leaves the text as it is and is never reported as held.
        QTest::newRow("no password")
            << QStringLiteral("text") << QString() << QStringLiteral("text") << false;
    }
    void passwordMasking()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(QString, masked);
        QFETCH(bool, holds);
        QCOMPARE(maskPassword(text, password), masked);
        QCOMPARE(holdsPassword(text, password), holds);
    }

    // What the driver says after a failed login reaches the message, but never the
    // password, however short it is.
    void odbcLoginMessage_data()
    {
        // driver holds the messages the driver gave, in order. message is the full text
        // odbcLoginError must build for the data source "Sales".
        QTest::addColumn<QStringList>("driver");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString notFound =
            QStringLiteral("[unixODBC][Driver Manager]Data source name not found");
        const QString leftOut =
            QStringLiteral("(a driver message that repeats the password is left out)");
        // The lone "a" never stands alone in the driver's text, so the driver message is kept
        // unchanged.
        QTest::newRow("one-letter password")
            << QStringList{notFound} << QStringLiteral("a")
            << QStringLiteral("Cannot open the ODBC data source Sales: ") + notFound;
        // Each driver message that holds the password is replaced by the leftOut note, and the
        // messages are joined with "; ".
        QTest::newRow("echoed password")
            << QStringList{QStringLiteral("[drv]Login failed for scott with tiger"), notFound}
            << QStringLiteral("tiger")
            << QStringLiteral("Cannot open the ODBC data source Sales: ") + leftOut +
                   QStringLiteral("; ") + notFound;
        // "ab" is too short to be masked, but it stands alone between "=" and ";", so the whole
        // driver message is dropped instead.
        QTest::newRow("echoed short password")
            << QStringList{QStringLiteral("[drv]PWD=ab; refused")} << QStringLiteral("ab")
            << QStringLiteral("Cannot open the ODBC data source Sales: ") + leftOut;
        // With no driver messages, the generic "ODBC error" ends the text.
        QTest::newRow("no driver message")
            << QStringList{} << QStringLiteral("tiger")
            << QStringLiteral("Cannot open the ODBC data source Sales: ODBC error");
    }
    void odbcLoginMessage()
    {
        QFETCH(QStringList, driver);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(odbcLoginError(QStringLiteral("Sales"), driver, password), message);
    }

    // Each row gives the paths for %1 and %2 and the text fitPaths must build under a 100-byte
    // limit.
    void fitPathsInBuffer_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("fitted");
        // 14 characters of prefix, 200 of folder and 10 of file name make a path of 224
        // characters, far past the limit.
        const QString deep =
            QStringLiteral("/home/someone/") + QString(200, u'd') + QStringLiteral("/orders.db");
        QTest::newRow("fits") << QStringList{QStringLiteral("/a/out.csv"),
                                             QStringLiteral("/a/in.db")}
                              << QStringLiteral("Output /a/out.csv over /a/in.db!");
        // 7 ("Output ") + 14 + 51 + 3 ("...") + 10 + 6 (" over ") + 8 + 1 ("!") = 100. The middle
        // of the long path gives way, while its start and file name stay.
        QTest::newRow("long one shortened, name kept")
            << QStringList{deep, QStringLiteral("/a/in.db")}
            << QStringLiteral("Output /home/someone/") + QString(51, u'd') +
                   QStringLiteral(".../orders.db over /a/in.db!"); // 100 bytes
        // A "%2" inside the first path stays literal: inserted text is not expanded again.
        QTest::newRow("a path holding %2")
            << QStringList{QStringLiteral("/a/%2.csv"), QStringLiteral("/b")}
            << QStringLiteral("Output /a/%2.csv over /b!");
    }
    // The size check counts UTF-8 bytes, not characters, because the limit is for a byte buffer.
    void fitPathsInBuffer()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, fitted);
        const QString text = fitPaths(QStringLiteral("Output %1 over %2!"), paths, 100);
        QCOMPARE(text, fitted);
        QVERIFY(text.toUtf8().size() <= 100);
    }

    // Both the name and the expected result get the "/out/" folder in front. An empty expected
    // result means the name is refused, and errorNames must then appear in the error.
    void outputNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expanded"); // empty: refused
        QTest::addColumn<QString>("errorNames");
        const QString d = QStringLiteral("/out/");
        // Keeps an empty expected result empty instead of turning it into "/out/", so a refusal
        // still compares equal to an empty name.
        auto row = [&](const char *tag, const QString &name, const QString &expanded,
                       const QString &error = QString()) {
            QTest::newRow(tag) << d + name << (expanded.isEmpty() ? QString() : d + expanded)
                               << error;
        };
        row("no braces", QStringLiteral("sales.csv"), QStringLiteral("sales.csv"));
        // A bare {date} gives year, month and day joined by dashes.
        row("date", QStringLiteral("sales-{date}.csv"), QStringLiteral("sales-2026-03-05.csv"));
        row("date pattern", QStringLiteral("{date:dd.MM.yy}.csv"), QStringLiteral("05.03.26.csv"));
        // Quoted text in the pattern is copied as written, and a single d gives the day without a
        // leading zero.
        row("quoted literal", QStringLiteral("{date:'week of' d}.csv"),
            QStringLiteral("week of 5.csv"));
        row("time pattern", QStringLiteral("{time:HHmm}.csv"), QStringLiteral("0704.csv"));
        // AP and ap give the upper and lower case half-day mark, with hh as the 12-hour hour.
        row("time with AP", QStringLiteral("{time:hhmmAP}.csv"), QStringLiteral("0704AM.csv"));
        row("time with ap", QStringLiteral("{time:hhmmap}.csv"), QStringLiteral("0704am.csv"));
        row("time with A", QStringLiteral("{time:h.mA}.csv"), QStringLiteral("7.4AM.csv"));
        // P alone, or one left over after AP, is not a valid time letter, and the error quotes the
        // whole pattern.
        row("P alone", QStringLiteral("{time:hhmmP}.csv"), QString(), QStringLiteral("hhmmP"));
        row("P after the AP", QStringLiteral("{time:hhAPP}.csv"), QString(),
            QStringLiteral("hhAPP"));
        // The slash in the report name "Sales / Region" becomes "_", so the name cannot add a
        // folder.
        row("report", QStringLiteral("{report}.pdf"), QStringLiteral("Sales _ Region.pdf"));
        // The name is passed to the context's lookup as written, and the lookup in outputNames
        // matches "Region" regardless of case.
        row("parameter, any case", QStringLiteral("{param:region}.txt"),
            QStringLiteral("West.txt"));
        // A value that is just ".." becomes a single "_".
        row("parameter climbing out", QStringLiteral("{param:Path}.txt"), QStringLiteral("_.txt"));
        // Slashes in a value become "_" while its dots stay, so "../etc/passwd" stays in the
        // output folder.
        row("parameter with a folder", QStringLiteral("x-{param:Sub}.txt"),
            QStringLiteral("x-.._etc_passwd.txt"));
        // A slash produced by the date pattern is replaced the same way.
        row("date pattern with a slash", QStringLiteral("{date:dd/MM}.csv"),
            QStringLiteral("05_03.csv"));
        row("not a pattern", QStringLiteral("{date:nonsense}.csv"), QString(),
            QStringLiteral("nonsense"));
        // Hour letters belong to {time}, so a date pattern holding them is refused.
        row("time letters in a date", QStringLiteral("{date:HH}.csv"), QString(),
            QStringLiteral("HH"));
        // The lookup returns nullopt for this name, which refuses the whole name.
        row("unknown parameter", QStringLiteral("{param:Nope}.csv"), QString(),
            QStringLiteral("Nope"));
        row("unknown placeholder", QStringLiteral("{user}.csv"), QString(),
            QStringLiteral("{user}"));
        // A brace that never closes is reported with the rest of the name from the brace onward.
        row("unclosed", QStringLiteral("{date.csv"), QString(), QStringLiteral("{date.csv"));
    }

    // Placeholders of the output file name: filled from the run's moment, the report and its
    // parameters; what they insert never adds a folder.
    void outputNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expanded);
        QFETCH(QString, errorNames);
        orv::OutputNameContext context;
        // A fixed moment in UTC keeps the expected texts the same whatever the machine's own time
        // zone is.
        context.moment = QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9), QTimeZone::utc());
        context.report = QStringLiteral("Sales / Region");
        context.parameter = [](const QString &n) -> std::optional<QString> {
            if (n.compare(QStringLiteral("Region"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("West");
            if (n == QStringLiteral("Path"))
                return QStringLiteral("..");
            if (n == QStringLiteral("Sub"))
                return QStringLiteral("../etc/passwd");
            return std::nullopt;
        };
        const orv::OutputNameResult result = orv::expandOutputName(name, context);
        QCOMPARE(result.name, expanded);
        // ok() must be true exactly when no error is expected, and a refused name must come back
        // empty.
        QCOMPARE(result.ok(), errorNames.isEmpty());
        if (!errorNames.isEmpty())
            QVERIFY2(result.error.contains(errorNames), qPrintable(result.error));
    }

    // calls is the expected log of the sink, joined with commas. begin and end select the range of
    // pages that reach the sink.
    void pagination_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("calls");
        // 10 lines a page, 5 of them header: 5 body lines.
        QTest::newRow("no rows, totals") << 0 << true << 0 << 0 << QStringLiteral("page 1,totals");
        // Going by these rows, totals take two body lines: 3 rows plus totals fill all 5 body
        // lines, but 4 rows plus totals need a second page.
        QTest::newRow("totals fit") << 3 << true << 0 << 0 << QStringLiteral("page 1,1,2,3,totals");
        QTest::newRow("totals need a page")
            << 4 << true << 0 << 0 << QStringLiteral("page 1,1,2,3,4,page 2,totals");
        // Five rows fill the page exactly; with no totals, no second page is begun.
        QTest::newRow("full page, no totals")
            << 5 << false << 0 << 0 << QStringLiteral("page 1,1,2,3,4,5");
        // With 5 body lines, rows 6 to 10 make page 2. Only that page reaches the sink, and page
        // 3, with rows 11 and 12 and the totals, is not sent.
        QTest::newRow("second page only")
            << 12 << true << 2 << 2 << QStringLiteral("page 2,6,7,8,9,10");
        // A begin past the end sends nothing at all.
        QTest::newRow("inverted range") << 12 << true << 3 << 2 << QString();
    }
    // Builds a paginator over one empty layout column with 10 lines a page, feeds it the numbered
    // rows and finishes it. Then the sink's log is compared with the expected calls.
    void pagination()
    {
        QFETCH(int, rows);
        QFETCH(bool, totals);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QString, calls);
        RecordingSink sink;
        Paginator pages({LayoutColumn{}}, QStringLiteral("T"), {QStringLiteral("date")}, 10, begin,
                        end, sink);
        for (int i = 1; i <= rows; ++i)
            pages.addRow({Cell{QString::number(i)}});
        // A list with one empty cell asks for a totals line, and an empty list asks for none.
        pages.finish(totals ? QList<Cell>{Cell{}} : QList<Cell>{});
        QCOMPARE(sink.calls.join(u','), calls);
        // pagesEmitted must count only the pages that reached the sink, so pages outside the range
        // are not counted.
        QCOMPARE(pages.pagesEmitted(), int(sink.calls.filter(QStringLiteral("page")).size()));
    }

    // Each row fits text into five columns with the given alignment. numeric marks a value that
    // may not be shortened.
    void fitCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("left") << QStringLiteral("ab") << int(Align::Left) << false
                              << QStringLiteral("ab   ");
        QTest::newRow("right") << QStringLiteral("12") << int(Align::Right) << true
                               << QStringLiteral("   12");
        // Three spare columns split one to the left and two to the right.
        QTest::newRow("center") << QStringLiteral("ab") << int(Align::Center) << false
                                << QStringLiteral(" ab  ");
        QTest::newRow("text cut") << QStringLiteral("abcdefg") << int(Align::Left) << false
                                  << QStringLiteral("abcde");
        // A number too wide to show whole fills the cell with "#" instead of being cut.
        QTest::newRow("number never cut")
            << QStringLiteral("123456") << int(Align::Right) << true << QStringLiteral("#####");
        // The face is a surrogate pair, so the text is six UTF-16 units. A cut at five would split
        // the pair, so the whole character is dropped and a space pads the cell.
        QTest::newRow("no half character") << QStringLiteral("abcd\U0001F600") << int(Align::Left)
                                           << false << QStringLiteral("abcd ");
    }
    void fitCells()
    {
        QFETCH(QString, text);
        QFETCH(int, align);
        QFETCH(bool, numeric);
        QFETCH(QString, fitted);
        QCOMPARE(TextPageWriter::fit(text, 5, Align(align), numeric), fitted);
    }

    // destination is the code given to setOutputDestination, report picks one of the two reports,
    // and message is the start the cancel error must have.
    void eventLoopCancelsARun_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << QStringLiteral("T") << QStringLiteral("Big")
                              << QStringLiteral("Cancelled after");
        QTest::newRow("csv") << QStringLiteral("C") << QStringLiteral("Big")
                             << QStringLiteral("Cancelled after");
        // Sorting happens before the first row: the cancel stops the database at work.
        QTest::newRow("while sorting") << QStringLiteral("C") << QStringLiteral("Sorted")
                                       << QStringLiteral("Cancelled after 0 rows");
    }
    // The cancel is queued on the event loop before the run starts, so it can only take effect if
    // execute processes events while it works. The run must then fail with code 'C', leave no
    // output or partial file, and not stop the next run.
    void eventLoopCancelsARun()
    {
        QFETCH(QString, destination);
        QFETCH(QString, report);
        QFETCH(QString, message);
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        QVERIFY(sqlite3_open(dir.filePath(QStringLiteral("big.sqlite")).toUtf8().constData(),
                             &db) == SQLITE_OK);
        // The recursive query produces the numbers 1 to 20000, giving a run long enough to be
        // cancelled part way.
        QCOMPARE(
            sqlite3_exec(
                db,
                "CREATE TABLE T (N INTEGER, S TEXT);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                "INSERT INTO T SELECT i, 'row ' || i FROM n;",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
        // The database is closed before the session opens it.
        sqlite3_close(db);
        QFile lib(dir.filePath(QStringLiteral("big.toml")));
        QVERIFY(lib.open(QIODevice::WriteOnly));
        // The data source is named without a folder. The session can only find it because it sits
        // next to the library file in the same temporary folder.
        lib.write("[[report]]\nname = \"Big\"\ndatasource = \"big.sqlite\"\nmaster = \"T\"\n"
                  "[[report.column]]\nfield = \"N\"\ntotal = \"sum\"\n"
                  "[[report]]\nname = \"Sorted\"\ndatasource = \"big.sqlite\"\nmaster = \"T\"\n"
                  "sort = [\"Upper(S) DESC\"]\n");
        lib.close();

        auto opened = ReportSession::open(lib.fileName(), report, {}, {}, {});
        // A failed open leaves session empty and explains why in error.message.
        QVERIFY2(opened.session, qPrintable(opened.error.message));
        ReportSession &session = *opened.session;
        QVERIFY(session.setOutputDestination(destination));
        const QString out = dir.filePath(QStringLiteral("big.out"));
        session.setOutputFile(out);
        // The program's Cancel button: an event handled while the run goes on.
        QTimer::singleShot(0, this, [&session] { session.requestCancel(); });
        // Set to -1 so that any value written back by execute is visible.
        int pages = -1;
        QVERIFY(!session.execute(&pages));
        QCOMPARE(session.error().code, 'C');
        QVERIFY2(session.error().message.startsWith(message), qPrintable(session.error().message));
        // Neither the output file nor any file starting with its name, such as a partial one, may
        // remain after a cancel.
        QVERIFY(!QFile::exists(out));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("big.out*")}, QDir::Files),
                 QStringList());
        // The next run starts afresh and completes.
        QVERIFY2(session.execute(&pages), qPrintable(session.error().message));
        // The second run writes the file, so the earlier cancel request does not carry over.
        QVERIFY(QFile::exists(out));
    }
};

// A core application without a GUI still provides the event loop that delivers the QTimer call.
QTEST_GUILESS_MAIN(EngineCoreTest)
#include "tst_enginecore.moc"
