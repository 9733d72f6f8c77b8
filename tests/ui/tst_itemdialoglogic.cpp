// The rules of the item-settings dialogs without widgets: destination, data source, page
// settings, table choice and joins, against the recording runtime.
#include "datasourcelogic.h"
#include "destinationlogic.h"
#include "itemreport.h"
#include "joinslogic.h"
#include "pagesettingslogic.h"
#include "tablechoice.h"
#include "uitestfixture.h"

#include <QTest>
#include <stdexcept>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

namespace {

// Folder-exists tests handed to checkOk, so each row decides whether an output file's folder
// exists without touching the disk.
bool noFolder(const QString &)
{
    return false;
}
bool anyFolder(const QString &)
{
    return true;
}

// A fixture with one item holding a report, current and selected.
struct ItemFixture : WindowFixture
{
    // One report item, made current, with a library set. Changed and the recorded runtime calls
    // are cleared, so each test sees only what the logic under test did.
    ItemFixture()
    {
        fill({u"Sales"_s});
        set.CurrentItem = 0;
        set.item(0).RI_LIBRARY = u"/lib/demo.toml"_s;
        set.Changed = false;
        runtime.calls.clear();
    }
    ReportItem &item() { return set.item(0); }
};

} // namespace

class TestItemDialogLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void destinationEntries();
    void entryIndex_data();
    void entryIndex();
    void outputFileDialog_data();
    void outputFileDialog();
    void printerIndex_data();
    void printerIndex();
    void destinationCheck_data();
    void destinationCheck();
    void destinationStore();
    void copyPrinter_data();
    void copyPrinter();

    void readNumber_data();
    void readNumber();
    void showNumber();
    void pageCheck_data();
    void pageCheck();
    void pageCheckMessages();

    void dataSourceCheck_data();
    void dataSourceCheck();
    void chooseDataSource();
    void chooseDataSourceCancelled();
    void chooseDataSourceReportFails();

    void itemReportEndsOnFailure();
    void chooseTable_data();
    void chooseTable();
    void chooseTableReportFails();

    void joinsLoad();
    void reportWithoutJoins();
    void joinsEdits_data();
    void joinsEdits();
    void ninthJoinRefused();
};

void TestItemDialogLogic::destinationEntries()
{
    const QStringList texts = {u"Printer"_s,         u"Print to File"_s,   u"Text File"_s,
                               u"Text Data File"_s,  u"XBase (DBF)"_s,     u"MS Word Merge"_s,
                               u"Rich Text (RTF)"_s, u"Worksheet (WKS)"_s, u"Prompt at Run Time"_s};
    const QString codes = u"P TCXMRW?"_s;
    // Entry i shows texts[i] and stores codes[i], where ' ' is Print to File. Only index 0, the
    // printer, has the output file box disabled.
    for (int i = 0; i < DestinationLogic::kEntryCount; ++i) {
        QCOMPARE(DestinationLogic::entries()[i].text, texts.at(i));
        QCOMPARE(QChar(DestinationLogic::entries()[i].code), codes.at(i));
        QCOMPARE(DestinationLogic::outputFileEnabled(codes.at(i).unicode()), i != 0);
    }
}

void TestItemDialogLogic::entryIndex_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("printer") << int('P') << 0;
    QTest::newRow("print to file") << int(' ') << 1;
    QTest::newRow("worksheet") << int('W') << 7;
    QTest::newRow("prompt") << int('?') << 8;
    // A code with no entry falls to index 0, the printer: preview 'D', lower-case 't' and the
    // absent code alike.
    QTest::newRow("preview is never listed") << int('D') << 0;
    QTest::newRow("lower case is another code") << int('t') << 0;
    QTest::newRow("absent") << int(ReportItem::kAbsentCode) << 0;
}

void TestItemDialogLogic::entryIndex()
{
    QFETCH(int, code);
    QFETCH(int, index);
    QCOMPARE(DestinationLogic::entryIndex(std::int16_t(code)), index);
}

void TestItemDialogLogic::outputFileDialog_data()
{
    QTest::addColumn<QChar>("code");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    // Filters are "label|pattern" pairs, the type's own pair first and All files second.
    const QString text = u"Text (*.TXT)|*.TXT|All files (*.*)|*.*"_s;
    const QString all = u"All files (*.*)|*.*|All files (*.*)|*.*"_s;
    // The box is trimmed and split at its last '/' into folder and name.
    QTest::newRow("text data, a file")
        << QChar(u'C') << u"  /out/SALES.TXT "_s << u"/out"_s << u"SALES.TXT"_s << text << u"txt"_s;
    // An empty box, or a bare name with no folder, starts in the export path that the test passes
    // as "/exports".
    QTest::newRow("empty box: export path")
        << QChar(u'T') << u"   "_s << u"/exports"_s << QString() << text << u"txt"_s;
    QTest::newRow("bare name: export path")
        << QChar(u'X') << u"sales.dbf"_s << u"/exports"_s << u"sales.dbf"_s
        << u"Xbase (*.DBF)|*.DBF|All files (*.*)|*.*"_s << u"dbf"_s;
    // A file at the root keeps "/" as its folder rather than an empty one.
    QTest::newRow("root") << QChar(u'W') << u"/a.wks"_s << u"/"_s << u"a.wks"_s
                          << u"Worksheet (*.WKS)|*.WKS|All files (*.*)|*.*"_s << u"wks"_s;
    QTest::newRow("name without dot kept")
        << QChar(u'M') << u"/o/merge"_s << u"/o"_s << u"merge"_s
        << u"MS Word Documents (*.DOC)|*.DOC|All files (*.*)|*.*"_s << u"doc"_s;
    QTest::newRow("rtf") << QChar(u'R') << QString() << u"/exports"_s << QString()
                         << u"Rich Text Files (*.RTF)|*.RTF|All files (*.*)|*.*"_s << u"rtf"_s;
    // Print to File and Prompt have no type of their own: All files twice, and no default
    // extension.
    QTest::newRow("print to file")
        << QChar(u' ') << QString() << u"/exports"_s << QString() << all << QString();
    QTest::newRow("prompt") << QChar(u'?') << QString() << u"/exports"_s << QString() << all
                            << QString();
}

void TestItemDialogLogic::outputFileDialog()
{
    QFETCH(QChar, code);
    QFETCH(QString, box);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, filter);
    QFETCH(QString, extension);
    const FileDialogSpec spec =
        DestinationLogic::outputFileDialog(code.unicode(), box, u"/exports"_s);
    QCOMPARE(spec.title, u"Select Output File"_s);
    QCOMPARE(spec.folder, folder);
    QCOMPARE(spec.fileName, fileName);
    QCOMPARE(spec.filter, filter);
    QCOMPARE(spec.defaultExtension, extension);
    QVERIFY(!spec.showReadOnly);
    QVERIFY(!spec.mustExist);
}

void TestItemDialogLogic::printerIndex_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("index");
    QTest::newRow("exact") << u"OrvantaPDF"_s << 1;
    QTest::newRow("blanks around") << u"  OrvantaPDF "_s << 1;
    // Outer blanks are trimmed, but letter case must match exactly. A name that is missing from
    // the list, or empty (the default printer), gives -1.
    QTest::newRow("letter case counts") << u"orvantapdf"_s << -1;
    QTest::newRow("not installed") << u"Gone"_s << -1;
    QTest::newRow("default") << QString() << -1;
}

void TestItemDialogLogic::printerIndex()
{
    QFETCH(QString, printer);
    QFETCH(int, index);
    QCOMPARE(DestinationLogic::printerIndex({u"Laser"_s, u"OrvantaPDF"_s}, printer), index);
}

void TestItemDialogLogic::destinationCheck_data()
{
    QTest::addColumn<QChar>("code");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("message");
    const QString missing =
        u"Please enter an output file, or select 'Printer' as the destination."_s;
    // Every code except the printer and Prompt needs an output file; blanks alone count as none.
    QTest::newRow("printer, no file") << QChar(u'P') << QString() << false << QString();
    QTest::newRow("print to file, no file") << QChar(u' ') << u"  "_s << true << missing;
    QTest::newRow("text, no file") << QChar(u'T') << QString() << true << missing;
    QTest::newRow("worksheet, no file") << QChar(u'W') << QString() << true << missing;
    QTest::newRow("prompt, no file") << QChar(u'?') << QString() << true << QString();
    QTest::newRow("csv with file") << QChar(u'C') << u"/out/a.csv"_s << true << QString();
    // The folder is only checked for an absolute path, and never for the printer.
    QTest::newRow("folder missing") << QChar(u'C') << u"/nowhere/a.csv"_s << false
                                    << u"The folder of the output file does not exist:\n/nowhere"_s;
    QTest::newRow("printer keeps a stale file")
        << QChar(u'P') << u"/nowhere/a.csv"_s << false << QString();
    QTest::newRow("relative name left to the runtime")
        << QChar(u'C') << u"a.csv"_s << false << QString();
    // Length is counted in UTF-8 bytes: "/" plus 255 'x' is 256 bytes, and "/" plus 128 'é' is
    // 257.
    QTest::newRow("too long") << QChar(u'T') << u"/"_s + QString(255, u'x') << true
                              << u"The output file name is too long: at most 255 bytes."_s;
    QTest::newRow("too long in bytes") << QChar(u'T') << u"/"_s + QString(128, u'\u00e9') << true
                                       << u"The output file name is too long: at most 255 bytes."_s;
    // "::" is refused in the file name, as it is in instructions and data sources.
    QTest::newRow("set file separator") << QChar(u'T') << u"/out/a::b.txt"_s << true
                                        << u"The output file name cannot contain \"::\"."_s;
}

void TestItemDialogLogic::destinationCheck()
{
    QFETCH(QChar, code);
    QFETCH(QString, box);
    QFETCH(bool, folderExists);
    QFETCH(QString, message);
    QCOMPARE(DestinationLogic::checkOk(code.unicode(), box, QString(),
                                       folderExists ? anyFolder : noFolder),
             message);
}

void TestItemDialogLogic::destinationStore()
{
    ReportItem item;
    item.Printer = u"Old"_s;
    // store trims the box and keeps the file even for the printer. The test expects Printer
    // cleared here, where the fourth argument is empty.
    DestinationLogic::store(item, u'P', u"  /out/a.txt "_s, QString());
    QCOMPARE(item.RI_PRINTER, std::int16_t('P'));
    QCOMPARE(item.RI_OUTFILE, u"/out/a.txt"_s); // kept also for the printer
    QCOMPARE(item.Printer, QString());
}

void TestItemDialogLogic::copyPrinter_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("message");
    QTest::newRow("named") << u"OrvantaPDF"_s << u"'OrvantaPDF' copied to all report items."_s;
    QTest::newRow("default") << QString() << u"'Default Printer' copied to all report items."_s;
}

void TestItemDialogLogic::copyPrinter()
{
    QFETCH(QString, printer);
    QFETCH(QString, message);
    WindowFixture f;
    f.fill({u"A"_s, u"B"_s, u"C"_s});
    for (int i = 0; i < 3; ++i) {
        f.set.item(i).Printer = u"Laser %1"_s.arg(i);
        f.set.item(i).RI_PRINTER = std::int16_t('T');
        f.set.item(i).RI_OUTFILE = u"/o/%1"_s.arg(i);
    }
    // The current item, index 1, holds the name that is copied.
    f.set.CurrentItem = 1;
    f.set.item(1).Printer = printer;
    // Only the Printer name goes to every item, and Changed is set. An empty name is reported as
    // 'Default Printer'.
    QCOMPARE(DestinationLogic::copyPrinterToAll(f.set), message);
    QVERIFY(f.set.Changed);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.set.item(i).Printer, printer);
        QCOMPARE(f.set.item(i).RI_PRINTER, std::int16_t('T')); // codes and files stay
        QCOMPARE(f.set.item(i).RI_OUTFILE, u"/o/%1"_s.arg(i));
    }
}

void TestItemDialogLogic::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // An empty box and a box with no leading number both read 0.
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("plain") << u"3"_s << 3.0;
    QTest::newRow("words after") << u"3 copies"_s << 3.0;
    // Blanks are ignored wherever they are, so " 1 2 " reads 12.
    QTest::newRow("blanks inside") << u" 1 2 "_s << 12.0;
    QTest::newRow("letters only") << u"abc"_s << 0.0;
    QTest::newRow("letters first") << u"x5"_s << 0.0;
    QTest::newRow("fraction") << u"2.5"_s << 2.5;
    // Reading stops at the first character that cannot continue the number: "2,5" gives 2, and
    // "1.2.3" gives 1.2.
    QTest::newRow("comma stops") << u"2,5"_s << 2.0;
    QTest::newRow("negative") << u"-4"_s << -4.0;
    QTest::newRow("sign alone") << u"-"_s << 0.0;
    QTest::newRow("point alone") << u"."_s << 0.0;
    QTest::newRow("leading point") << u".5"_s << 0.5;
    QTest::newRow("exponent") << u"1e3"_s << 1000.0;
    // An E with no digits after it is not an exponent: "3 Each" reads 3.
    QTest::newRow("E of a word") << u"3 Each"_s << 3.0;
    QTest::newRow("second point stops") << u"1.2.3"_s << 1.2;
}

void TestItemDialogLogic::readNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(PageSettingsLogic::readNumber(text), value);
}

void TestItemDialogLogic::showNumber()
{
    // Zero shows as an empty box, matching readNumber's 0 for an empty box.
    QCOMPARE(PageSettingsLogic::showNumber(0), QString());
    QCOMPARE(PageSettingsLogic::showNumber(3), u"3"_s);
    QCOMPARE(PageSettingsLogic::showNumber(-2.5), u"-2.5"_s);
}

void TestItemDialogLogic::pageCheck_data()
{
    QTest::addColumn<QString>("copies");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("refused");
    QTest::newRow("all empty") << QString() << QString() << QString() << false;
    QTest::newRow("inverted range") << u"1"_s << u"5"_s << u"2"_s << true;
    QTest::newRow("one page") << u"1"_s << u"5"_s << u"5"_s << false;
    QTest::newRow("start only") << QString() << u"5"_s << QString() << false;
    QTest::newRow("end only") << QString() << QString() << u"2"_s << false;
    // Pages are compared after rounding half to even: 2.6 becomes 3 and 2.4 becomes 2, so the
    // range is inverted. 2.5 becomes 2, which equals the end.
    QTest::newRow("inverted once rounded") << QString() << u"2.6"_s << u"2.4"_s << true;
    QTest::newRow("equal once rounded, halves to even") << QString() << u"2.5"_s << u"2"_s << false;
    QTest::newRow("negative copies") << u"-1"_s << QString() << QString() << true;
    QTest::newRow("negative start") << QString() << u"-1"_s << u"3"_s << true;
    // Blanks inside a value are dropped, so " - 2" reads -2 and is refused.
    QTest::newRow("negative end") << QString() << u"1"_s << u" - 2"_s << true;
    QTest::newRow("zero is no limit") << u"0"_s << u"0"_s << u"0"_s << false;
    // 2147483647 is the largest value accepted. 99999999999, -3000000000 and 1e300 fall outside
    // and are refused.
    QTest::newRow("largest") << u"2147483647"_s << QString() << QString() << false;
    QTest::newRow("too large copies") << u"99999999999"_s << QString() << QString() << true;
    QTest::newRow("too small end") << QString() << QString() << u"-3000000000"_s << true;
    QTest::newRow("huge exponent") << QString() << u"1e300"_s << QString() << true;
}

void TestItemDialogLogic::pageCheckMessages()
{
    // A refusal names the values that were read, and for a negative one, also the box and how to
    // mean "no limit".
    QCOMPARE(PageSettingsLogic::checkOk(QString(), u"5"_s, u"2"_s),
             u"The start page 5 lies after the end page 2: no page would be written."_s);
    QCOMPARE(PageSettingsLogic::checkOk(QString(), u" -1"_s, QString()),
             u"Start Page: -1 is below 0; leave the box empty for no limit."_s);
}

void TestItemDialogLogic::pageCheck()
{
    QFETCH(QString, copies);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, refused);
    const QString message = PageSettingsLogic::checkOk(copies, begin, end);
    QCOMPARE(!message.isEmpty(), refused);
    // For accepted rows, store writes exactly readNumber's values, so the check and the store
    // agree on what each box means.
    if (!refused) {
        ReportItem item;
        PageSettingsLogic::store(item, copies, begin, end);
        QCOMPARE(item.RI_COPIES, PageSettingsLogic::readNumber(copies));
        QCOMPARE(item.RI_BEGPAGE, PageSettingsLogic::readNumber(begin));
        QCOMPARE(item.RI_ENDPAGE, PageSettingsLogic::readNumber(end));
    }
}

void TestItemDialogLogic::dataSourceCheck_data()
{
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("all empty") << QString() << QString() << QString() << QString();
    // Lengths are counted after trimming: "/" plus 254 characters is 255 bytes and fits, while 256
    // is refused.
    QTest::newRow("long path fits") << u"/"_s + QString(254, u'd') << u"u"_s << u"p"_s << QString();
    QTest::newRow("path too long") << u"/"_s + QString(255, u'd') << QString() << QString()
                                   << u"The data source is too long: at most 255 bytes."_s;
    QTest::newRow("outer blanks do not count")
        << u"  "_s + QString(255, u'd') + u" "_s << QString() << QString() << QString();
    QTest::newRow("user too long") << QString() << QString(51, u'u') << QString()
                                   << u"The user name is too long: at most 50 bytes."_s;
    // 26 'é' take 52 bytes, over the limit of 50.
    QTest::newRow("password too long") << QString() << QString() << QString(26, u'\u00e9')
                                       << u"The password is too long: at most 50 bytes."_s;
    QTest::newRow("separator in source")
        << u"a::b"_s << QString() << QString() << u"The data source cannot contain \"::\"."_s;
    QTest::newRow("separator in password")
        << QString() << QString() << u"pa::ss"_s << u"The password cannot contain \"::\"."_s;
    const QString inUri = u"The data source holds a password. Give it as the Password, or in "
                          u"the server's password or option file."_s;
    // A password in a URI's user part or in a password= option is refused. A URI that names only a
    // user is accepted, with the password given separately.
    QTest::newRow("password in a URI")
        << u"postgresql://u:secret@h/d"_s << u"u"_s << QString() << inUri;
    QTest::newRow("password setting in a URI")
        << u"mariadb://h/d?password=secret"_s << QString() << QString() << inUri;
    QTest::newRow("URI without a password")
        << u"mysql://u@h:3306/d"_s << u"u"_s << u"secret"_s << QString();
}

void TestItemDialogLogic::dataSourceCheck()
{
    QFETCH(QString, dataSource);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QCOMPARE(DataSourceLogic::checkOk(dataSource, user, password), message);
}

void TestItemDialogLogic::chooseDataSource()
{
    ItemFixture f;
    f.item().DataSource = u"old.sqlite"_s;
    // The recording runtime's chooser will answer with this path.
    f.runtime.chosenDataSource = "/data/other.sqlite";
    DataSourceLogic logic(f.set, f.access, f.selection, f.prompter);
    QCOMPARE(logic.chooseDataSource(u" typed.sqlite "_s),
             std::optional<QString>(u"/data/other.sqlite"_s));
    // Into the item at once, before any OK.
    QCOMPARE(f.item().DataSource, u"/data/other.sqlite"_s);
    QVERIFY(f.set.Changed);
    // The runtime gets report handle "1", the box text trimmed, and the data source width.
    QCOMPARE(f.runtime.args("chooseDataSource"),
             QList<QByteArray>(
                 {"1", "typed.sqlite", QByteArray::number(RuntimeAccess::kDataSourceWidth)}));
    // The report opened for the chooser is ended after it, as the last call.
    QCOMPARE(f.runtime.names().last(), QByteArray("endReport"));
    QVERIFY(f.prompter.prompts.isEmpty());
}

void TestItemDialogLogic::chooseDataSourceCancelled()
{
    ItemFixture f;
    f.item().DataSource = u"old.sqlite"_s;
    DataSourceLogic logic(f.set, f.access, f.selection, f.prompter);
    // With no chosen data source set, the chooser gives nothing back: the item keeps its source,
    // Changed stays false, and the report is still ended once.
    QCOMPARE(logic.chooseDataSource(u"old.sqlite"_s), std::nullopt);
    QCOMPARE(f.item().DataSource, u"old.sqlite"_s);
    QVERIFY(!f.set.Changed);
    QCOMPARE(f.runtime.count("endReport"), 1);
}

void TestItemDialogLogic::chooseDataSourceReportFails()
{
    ItemFixture f;
    RecordingRuntime::Script script;
    // The script for "Sales report" makes selecting the fixture's report fail, with code N.
    script.selectFails = true;
    script.selectErrorCode = "N";
    script.selectErrorMessage = "Report not found";
    f.runtime.scripts.insert("Sales report", script);
    f.runtime.chosenDataSource = "dsn";
    DataSourceLogic logic(f.set, f.access, f.selection, f.prompter);
    QCOMPARE(logic.chooseDataSource(QString()), std::optional<QString>(u"dsn"_s));
    // The prompt is the runtime's message, then "\r" and the name of the button that asked, and it
    // has no icon.
    QCOMPARE(f.prompter.texts(), QStringList{u"Report not found\rcmdDataSource"_s});
    QCOMPARE(f.prompter.prompts.first().icon, PromptIcon::None);
    // The runtime's dialog is asked all the same; no report to end.
    QCOMPARE(f.runtime.args("chooseDataSource").value(0), QByteArray("0"));
    QCOMPARE(f.runtime.count("endReport"), 0);
}

void TestItemDialogLogic::itemReportEndsOnFailure()
{
    ItemFixture f;
    try {
        // The report is opened in the constructor as handle 1. When the exception leaves the
        // scope, it is ended with "1", and the access's current handle goes back to 0.
        ItemReport report(f.access, f.item());
        QCOMPARE(report.handle(), 1);
        throw std::runtime_error("chooser failed");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(f.runtime.args("endReport"), QList<QByteArray>{"1"});
    QCOMPARE(f.access.CurrentReportHandle(), 0);
    // A text too long for its buffer: the library is not asked, nothing to end.
    f.item().UserName = QString(60, u'u');
    // With a 60-character user name over its 50-byte buffer, no report is chosen: the handle is 0,
    // failure says why, and no chooseReport or endReport call is made.
    f.runtime.calls.clear();
    {
        ItemReport report(f.access, f.item());
        QCOMPARE(report.handle(), 0);
        QVERIFY(!report.failure().isEmpty());
    }
    QCOMPARE(f.runtime.count("chooseReport"), 0);
    QCOMPARE(f.runtime.count("endReport"), 0);
}

void TestItemDialogLogic::chooseTable_data()
{
    QTest::addColumn<QString>("itemSource");
    QTest::addColumn<QByteArray>("chosenSource");
    QTest::addColumn<QByteArray>("chosenTable");
    QTest::addColumn<QByteArray>("tableSource"); // the data source chooseTable was given
    QTest::addColumn<QString>("result");         // "-" for none
    // The item's source is trimmed and handed to the table chooser. The box's "ORDERS" is where
    // the choice starts.
    QTest::newRow("item source") << u" sales.sqlite "_s << QByteArray() << QByteArray("ORDERS2")
                                 << QByteArray("sales.sqlite") << u"ORDERS2"_s;
    // An empty source makes the logic ask for one first, and the chosen one goes to the table
    // chooser.
    QTest::newRow("asks a source first")
        << QString() << QByteArray("/d/other.sqlite") << QByteArray("CUST2")
        << QByteArray("/d/other.sqlite") << u"CUST2"_s;
    // Catalogs allow longer names than a login field; a name cut short names no table.
    const QByteArray longName = "SALES_ORDERS_BY_CUSTOMER_REGION_AND_FISCAL_QUARTER_ARCHIVE_2026";
    // Names of 63 and 127 bytes must come back whole; a shorter buffer would cut them.
    QTest::newRow("a 63-byte name comes back whole")
        << u"s.sqlite"_s << QByteArray() << longName << QByteArray("s.sqlite")
        << QString::fromLatin1(longName);
    QTest::newRow("a schema-qualified name of 127 bytes")
        << u"s.sqlite"_s << QByteArray() << QByteArray(63, 'S') + '.' + QByteArray(63, 'T')
        << QByteArray("s.sqlite") << QString(63, u'S') + u'.' + QString(63, u'T');
    // If the source chooser is cancelled, the table chooser is never called and the result is
    // none.
    QTest::newRow("source chooser cancelled")
        << u"  "_s << QByteArray() << QByteArray("X") << QByteArray() << u"-"_s;
    // A cancelled table chooser gives nothing back, shown here as "-".
    QTest::newRow("table chooser cancelled")
        << u"s.sqlite"_s << QByteArray() << QByteArray() << QByteArray("s.sqlite") << u"-"_s;
}

void TestItemDialogLogic::chooseTable()
{
    QFETCH(QString, itemSource);
    QFETCH(QByteArray, chosenSource);
    QFETCH(QByteArray, chosenTable);
    QFETCH(QByteArray, tableSource);
    QFETCH(QString, result);
    ItemFixture f;
    f.item().DataSource = itemSource;
    f.item().DataBaseName = u"main"_s;
    f.runtime.chosenDataSource = chosenSource;
    f.runtime.chosenTable = chosenTable;
    TableChoice choice(f.set, f.access, f.selection, f.prompter);
    const auto table = choice.chooseTable(u"ORDERS"_s);
    QCOMPARE(table.value_or(u"-"_s), result);
    QCOMPARE(f.runtime.count("chooseDataSource"), itemSource.trimmed().isEmpty() ? 1 : 0);
    if (tableSource.isNull()) {
        QCOMPARE(f.runtime.count("chooseTable"), 0);
    } else {
        // Argument 1 is the box's table, argument 3 the data source, and argument 5 the database
        // name.
        const QList<QByteArray> args = f.runtime.args("chooseTable");
        QCOMPARE(args.value(1), QByteArray("ORDERS")); // the box's table to start from
        QCOMPARE(args.value(3), tableSource);
        QCOMPARE(args.value(5), QByteArray("main"));
    }
    // The chosen data source is for the list only.
    QCOMPARE(f.item().DataSource, itemSource);
    // Whatever happened, the report opened for the choice is ended exactly once, and nothing is
    // prompted.
    QCOMPARE(f.runtime.count("endReport"), 1);
    QVERIFY(f.prompter.prompts.isEmpty());
}

void TestItemDialogLogic::chooseTableReportFails()
{
    ItemFixture f;
    RecordingRuntime::Script script;
    script.selectFails = true;
    script.selectErrorCode = "L";
    script.selectErrorMessage = "Library unreadable";
    f.runtime.scripts.insert("Sales report", script);
    f.runtime.chosenTable = "T";
    TableChoice choice(f.set, f.access, f.selection, f.prompter);
    QCOMPARE(choice.chooseTable(u"OLD"_s), std::nullopt);
    // Unlike the data source case, the prompt is the message alone, and the table chooser is not
    // called.
    QCOMPARE(f.prompter.texts(), QStringList{u"Library unreadable"_s});
    QCOMPARE(f.runtime.count("chooseTable"), 0);
}

namespace {

// The report's saved joins: alias i goes in slot i, with its table named alias plus "_TABLE".
SavedReportSettings savedJoins(const QStringList &aliases)
{
    SavedReportSettings saved;
    for (int i = 0; i < aliases.size(); ++i) {
        saved.JoinAlias[i] = aliases.at(i);
        saved.JoinTable[i] = aliases.at(i) + u"_TABLE"_s;
    }
    return saved;
}

// Fills the item's join slots from the front; the rest stay empty.
ReportItem itemWithJoins(const QList<JoinEntry> &joins)
{
    ReportItem item;
    for (int i = 0; i < joins.size(); ++i)
        item.Join[i] = joins.at(i);
    return item;
}

// Renders a work list as "alias=table" strings so it can be compared in one go.
QStringList describe(const QList<JoinEntry> &work)
{
    QStringList out;
    for (const JoinEntry &e : work)
        out << e.alias + u'=' + e.table;
    return out;
}

} // namespace

void TestItemDialogLogic::joinsLoad()
{
    RecordingPrompter prompter;
    SavedReportSettings saved = savedJoins({u"A"_s, u"C"_s, u"D"_s});
    // Lines stop at the first empty saved alias, so slot 4 is never read.
    saved.JoinAlias[4] = u"AFTER_END"_s; // after the first empty alias: not a line
    // B is not among the report's aliases, and "d" does not match "D" because case counts. Each
    // gets its own prompt and is dropped. " C " matches "C" after trimming but keeps its spaces in
    // the work list.
    const ReportItem item = itemWithJoins(
        {{u"A"_s, u"TA"_s}, {u"B"_s, u"TB"_s}, {u" C "_s, u"TC"_s}, {u"d"_s, u"TD"_s}});
    JoinsLogic logic(saved, item, prompter);
    QCOMPARE(logic.lines().size(), 3);
    // B is gone from the report, and "d" is not "D".
    QCOMPARE(
        prompter.texts(),
        QStringList(
            {u"Join alias no longer found in report: B\r\n\r\nRemoving this Join setting."_s,
             u"Join alias no longer found in report: d\r\n\r\nRemoving this Join setting."_s}));
    QCOMPARE(prompter.prompts.first().icon, PromptIcon::Exclamation);
    QCOMPARE(describe(logic.work()), QStringList({u"A=TA"_s, u" C =TC"_s}));
    QCOMPARE(logic.tableOf(0), u"TA"_s);
    QCOMPARE(logic.tableOf(1), u"TC"_s);
    QCOMPARE(logic.tableOf(2), QString());
    QCOMPARE(logic.savedJoinText(2), u"Saved Join: D_TABLE"_s);
    // No edit has been confirmed, so Cancel is still allowed even though entries were dropped.
    QVERIFY(logic.cancelAllowed());
    ReportItem stored = item;
    // store writes the work list in order and empties every later slot.
    logic.store(stored);
    QCOMPARE(stored.Join[0], (JoinEntry{u"A"_s, u"TA"_s}));
    QCOMPARE(stored.Join[1], (JoinEntry{u" C "_s, u"TC"_s}));
    QCOMPARE(stored.Join[2], JoinEntry{});
    QCOMPARE(stored.Join[3], JoinEntry{});
}

void TestItemDialogLogic::reportWithoutJoins()
{
    RecordingPrompter prompter;
    ReportItem item = itemWithJoins({{u"A"_s, u"TA"_s}});
    // A report with no saved joins gives no lines, and A is dropped with one prompt.
    JoinsLogic logic(SavedReportSettings{}, item, prompter);
    QVERIFY(logic.lines().isEmpty());
    QCOMPARE(prompter.prompts.size(), 1); // A is gone
    // An edit on a line that does not exist changes nothing.
    QCOMPARE(logic.confirmEdit(0, u"X"_s), JoinsLogic::EditResult::Unchanged);
    logic.store(item);
    for (const JoinEntry &entry : item.Join)
        QCOMPARE(entry, JoinEntry{});
}

void TestItemDialogLogic::joinsEdits_data()
{
    // Each edit: "line=table" (an empty table clears). Lines are the aliases A B C D in
    // that order; the item starts with entries B, A, C.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("work");
    QTest::newRow("none") << QStringList() << QStringList({u"B=TB"_s, u"A=TA"_s, u"C=TC"_s});
    // D had no entry, so its table is appended after C rather than placed by its line.
    QTest::newRow("new alias appends, whatever its line")
        << QStringList({u"3=TD"_s}) << QStringList({u"B=TB"_s, u"A=TA"_s, u"C=TC"_s, u"D=TD"_s});
    QTest::newRow("change in place")
        << QStringList({u"0=NEW"_s}) << QStringList({u"B=TB"_s, u"A=NEW"_s, u"C=TC"_s});
    QTest::newRow("clear second, third moves up, then a new third")
        << QStringList({u"0="_s, u"3=TD"_s}) << QStringList({u"B=TB"_s, u"C=TC"_s, u"D=TD"_s});
    QTest::newRow("cleared line stays linked right")
        << QStringList({u"1="_s, u"2=TC2"_s}) << QStringList({u"A=TA"_s, u"C=TC2"_s});
    // An empty table on a line with no entry neither adds nor removes anything.
    QTest::newRow("empty on unlinked changes nothing")
        << QStringList({u"3="_s}) << QStringList({u"B=TB"_s, u"A=TA"_s, u"C=TC"_s});
    QTest::newRow("clear all") << QStringList({u"0="_s, u"1="_s, u"2="_s}) << QStringList();
}

void TestItemDialogLogic::joinsEdits()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, work);
    RecordingPrompter prompter;
    const ReportItem item =
        itemWithJoins({{u"B"_s, u"TB"_s}, {u"A"_s, u"TA"_s}, {u"C"_s, u"TC"_s}});
    JoinsLogic logic(savedJoins({u"A"_s, u"B"_s, u"C"_s, u"D"_s}), item, prompter);
    for (const QString &edit : edits) {
        const int line = edit.section(u'=', 0, 0).toInt();
        const QString table = edit.section(u'=', 1);
        // Each confirmed edit must show at once in both the table text and the edit box's starting
        // text.
        logic.confirmEdit(line, table);
        QCOMPARE(logic.tableOf(line), table);
        QCOMPARE(logic.editStart(line), table);
    }
    QCOMPARE(describe(logic.work()), work);
    // Cancel stays allowed only while nothing has been confirmed.
    QCOMPARE(logic.cancelAllowed(), edits.isEmpty());
    // Every line still shows its own alias's entry.
    for (int l = 0; l < logic.lines().size(); ++l) {
        // A line's entry index must follow removals, so a line never shows another alias's table.
        const int e = logic.lines().at(l).entry;
        if (e >= 0)
            QCOMPARE(logic.work().at(e).alias, logic.lines().at(l).alias);
    }
    ReportItem stored = item;
    logic.store(stored);
    // Slots beyond the work list must come out empty.
    for (int i = 0; i < ReportItem::kJoinCount; ++i)
        QCOMPARE(stored.Join[i], i < logic.work().size() ? logic.work().at(i) : JoinEntry{});
    QVERIFY(prompter.prompts.isEmpty());
}

void TestItemDialogLogic::ninthJoinRefused()
{
    RecordingPrompter prompter;
    QStringList aliases;
    QList<JoinEntry> entries;
    // Ten aliases in the report, but only the first kJoinCount of them, eight as checked below,
    // have entries.
    for (int i = 0; i < 10; ++i) {
        aliases << u"J%1"_s.arg(i);
        if (i < ReportItem::kJoinCount)
            entries << JoinEntry{aliases.last(), u"T%1"_s.arg(i)};
    }
    JoinsLogic logic(savedJoins(aliases), itemWithJoins(entries), prompter);
    QCOMPARE(logic.work().size(), 8);
    QCOMPARE(logic.confirmEdit(8, u"NINE"_s), JoinsLogic::EditResult::Refused);
    QCOMPARE(prompter.prompts.size(), 1);
    QVERIFY(prompter.prompts.first().text.contains(u"at most 8 joins"_s));
    QCOMPARE(logic.work().size(), 8);
    QCOMPARE(logic.tableOf(8), QString());
    // After a refusal Cancel is no longer allowed, and the dialog closes as it does after OK.
    QVERIFY(!logic.cancelAllowed()); // closes as after OK
    // Changing one of the eight is still allowed.
    QCOMPARE(logic.confirmEdit(7, u"SEVEN"_s), JoinsLogic::EditResult::Changed);
    QCOMPARE(logic.work().at(7).table, u"SEVEN"_s);
}

QTEST_GUILESS_MAIN(TestItemDialogLogic)
#include "tst_itemdialoglogic.moc"
