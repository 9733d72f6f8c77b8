// The report library as a document: the canonical writer against the reader, saving
// through the file helper, changes made on disk meanwhile, and reports made from a table.
#include "library/librarydocument.h"
#include "library/librarywriter.h"
#include "library/newreport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orv::engine;
using namespace Qt::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one in the checks below.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates before writing, so shorter text fully replaces longer text; succeeds only if the file
// opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Parses through a fresh ReportLibrary under the name "test.toml" and returns its reports even
// when loading failed, so callers must look at the error before trusting the list.
QList<ReportDefinition> read(const QByteArray &text, QString *error = nullptr)
{
    ReportLibrary library;
    const auto loaded = library.loadFromText(QString::fromUtf8(text), u"test.toml"_s);
    if (error)
        *error = loaded.error;
    return library.reports();
}

// A report with every key away from its default, and texts that need escapes.
ReportDefinition everyKey()
{
    ReportDefinition r;
    // The quote, backslash and non-ASCII letter in the name, and the tab, newline, U+0001 and '#'
    // in the title, all need escaping; the '#' must not be read as a comment, which the
    // "canonical, # in texts" shape row relies on.
    r.name = u"Every \"key\" ünd \\ back"_s;
    r.title = u"Title\twith\na break \u0001 and # no comment"_s;
    r.dataSource = u"demo.sqlite"_s;
    r.master = u"ORDERS"_s;
    r.filter = u"AMT >= @Min .AND. NAME <> 'x'"_s;
    r.sort = {u"ORDDATE"_s, u"AMT DESC"_s};
    // Parameters are deliberately out of name order; after a write and read they come back sorted
    // by name, which is why everyKeyReadsBack sorts its expected copy.
    r.parameters = {{u"Min"_s, u"10"_s}, {u"Another name"_s, u"a \"b\""_s}};
    r.joins = {{u"CUST"_s, u"CUSTOMERS"_s, u"CUSTNO = CUST.CUSTNO"_s, true},
               {u"C2"_s, u"CUSTOMERS"_s, u"CUSTNO = C2.CUSTNO"_s, false}};
    // The first column sets every field; the second keeps only a right alignment and an average,
    // leaving the rest empty or zero.
    r.columns = {{u"CUST.NAME"_s, u"CUSTOMER"_s, u"Customer"_s, 26, Align::Center, Total::Count,
                  u"#,##0.00"_s, u"-"_s},
                 {u"AMT"_s, {}, {}, 0, Align::Right, Total::Avg, {}, {}}};
    r.groups = {{u"CUST.REGION"_s, u"Region {value}"_s, true, false}};
    r.page = {u"Sub @Min"_s, true, u"Legal"_s, 12.5, true};
    r.locale = u"de_DE"_s;
    r.linesPerPage = 42;
    r.burstMail = u"CUST.EMAIL"_s;
    return r;
}

// Exactly "Customers" gets its three fields, and any other table name gets the ORDERS fields; the
// error pointers are never written.
class FakeCatalog final : public Catalog
{
public:
    std::optional<QStringList> tables(QString *) override
    {
        return QStringList{u"Customers"_s, u"ORDERS"_s};
    }
    std::optional<QStringList> columns(const QString &table, QString *) override
    {
        if (table == u"Customers")
            return QStringList{u"CustNo"_s, u"Name"_s, u"STATE"_s};
        return QStringList{u"ORDERNO"_s, u"AMT"_s};
    }
};

} // namespace

class TestLibraryDocument final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void everyKeyReadsBack();
    void shape_data();
    void shape();
    void saveKeepsTheOldFile();
    void changedOnDisk();
    void edits();
    void newReport_data();
    void newReport();
};

// A corpus seed becomes a row only if it loads, because roundTrip treats a failed load as a
// failure.
void TestLibraryDocument::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    const QString data = QStringLiteral(ORVANTA_TESTDATA);
    QTest::newRow("demo") << data + u"/../../examples/demo.toml"_s;
    QTest::newRow("engine tests") << data + u"/engine/reports.toml"_s;
    // Every seed of the library fuzzer that is a library.
    const QDir seeds(data + u"/../fuzz_engine/corpus/library"_s);
    for (const QString &name : seeds.entryList(QDir::Files)) {
        ReportLibrary library;
        if (library.load(seeds.filePath(name)).ok)
            QTest::newRow(qPrintable(u"seed "_s + name)) << seeds.filePath(name);
    }
}

// Load, write canonically, read back: the reports must match, and a second write must give the
// same bytes, so one pass of the writer already reaches its fixed form.
void TestLibraryDocument::roundTrip()
{
    QFETCH(QString, path);
    ReportLibrary library;
    const auto loaded = library.load(path);
    QVERIFY2(loaded.ok, qPrintable(loaded.error));
    const QByteArray written = writeLibrary(library.reports());
    QString error;
    const QList<ReportDefinition> again = read(written, &error);
    // The written text is added to the message so a failure shows where the reader stopped.
    QVERIFY2(error.isEmpty(), qPrintable(error + u"\n"_s + QString::fromUtf8(written)));
    QCOMPARE(again, library.reports());
    QCOMPARE(writeLibrary(again), written);
}

void TestLibraryDocument::everyKeyReadsBack()
{
    ReportDefinition other = everyKey();
    other.name = u"Other"_s;
    // The second entry is everyKey() itself, so comparing again[1] also checks that file order is
    // kept.
    const QByteArray written = writeLibrary({other, everyKey()});
    QString error;
    const QList<ReportDefinition> again = read(written, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(again.size(), 2);
    ReportDefinition expected = everyKey();
    std::sort(expected.parameters.begin(), expected.parameters.end(),
              [](const auto &a, const auto &b) { return a.name < b.name; });
    QCOMPARE(again[1], expected);
    QCOMPARE(writeLibrary(again), written);

    // Every key the manual shows is one the writer writes.
    const QString manual = QString::fromUtf8(
        readAll(QStringLiteral(ORVANTA_TESTDATA) + u"/../../docs/report-libraries.md"_s));
    // Matches a lowercase key followed by " = " at the start of any manual line; the writer must
    // show it at a line start or indented by two spaces, as in nested tables.
    static const QRegularExpression key(u"^\\s*([a-z_]+) = "_s,
                                        QRegularExpression::MultilineOption);
    int keys = 0;
    for (auto m = key.globalMatch(manual); m.hasNext(); ++keys) {
        const QByteArray name = m.next().captured(1).toUtf8();
        QVERIFY2(written.contains(QByteArray('\n' + name + " = ")) ||
                     written.contains(QByteArray("  " + name + " = ")),
                 name.constData());
    }
    // An unreadable manual gives no matches and the loop would pass on nothing; requiring at least
    // 30 keys catches that.
    QCOMPARE_GE(keys, 30);
}

void TestLibraryDocument::shape_data()
{
    // The shape is stored as an int because that is what the shape() test fetches and compares.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("shape");
    const QByteArray canonical = writeLibrary({everyKey()});
    using Shape = LibraryDocument::FileShape;
    QTest::newRow("canonical, # in texts") << canonical << int(Shape::Canonical);
    QTest::newRow("a comment") << QByteArray("# mine\n" + canonical) << int(Shape::Comments);
    // replace() changes every occurrence of ORDERS", so both the master and the joined CUSTOMERS
    // tables get a trailing comment.
    QTest::newRow("a comment after a value")
        << QByteArray(canonical).replace("ORDERS\"", "ORDERS\" # the master")
        << int(Shape::Comments);
    // These three texts load but use forms the canonical writer does not: a literal string, sort
    // as one text, and a default written out.
    QTest::newRow("# in a literal string")
        << QByteArray("[[report]]\nname = 'a#b'\nmaster = \"T\"\n") << int(Shape::Reformatted);
    QTest::newRow("sort as one text")
        << QByteArray("[[report]]\nname = \"a\"\nmaster = \"T\"\nsort = \"X\"\n")
        << int(Shape::Reformatted);
    QTest::newRow("a default written out")
        << QByteArray("[[report]]\nname = \"a\"\nmaster = \"T\"\nlines_per_page = 60\n")
        << int(Shape::Reformatted);
}

void TestLibraryDocument::shape()
{
    QFETCH(QByteArray, text);
    QFETCH(int, shape);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lib.toml"_s);
    QVERIFY(writeFile(path, text));
    LibraryDocument document;
    const auto opened = document.open(path);
    QVERIFY2(opened.load.ok, qPrintable(opened.load.error));
    QCOMPARE(int(opened.shape), shape);
}

// A hand-written comment makes the file non-canonical, so the first save keeps the old bytes at
// path~ and writes document.text() in its place.
void TestLibraryDocument::saveKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lib.toml"_s);
    const QByteArray original = "# hand-written\n[[report]]\nname = \"A\"\nmaster = \"T\"\n";
    QVERIFY(writeFile(path, original));
    LibraryDocument document;
    QVERIFY(document.open(path).load.ok);
    // The copy is renamed so that it passes the duplicate-name check in addReport.
    ReportDefinition b = document.reports().first();
    b.name = u"B"_s;
    QVERIFY(document.addReport(b).ok);
    auto saved = document.save();
    QCOMPARE(saved.status, LibraryDocument::SaveStatus::Saved);
    QCOMPARE(saved.backupPath, path + u'~');
    QCOMPARE(readAll(path + u'~'), original);
    QCOMPARE(readAll(path), document.text());
    QVERIFY(!document.isModified());
    QCOMPARE(read(readAll(path)).size(), 2);

    // Once written in the standard layout, no further copy is kept.
    QVERIFY(QFile::remove(path + u'~'));
    document.removeReport(1);
    saved = document.save();
    QCOMPARE(saved.status, LibraryDocument::SaveStatus::Saved);
    QVERIFY(saved.backupPath.isEmpty());
    QVERIFY(!QFile::exists(path + u'~'));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"lib.toml"_s});
}

void TestLibraryDocument::changedOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lib.toml"_s);
    QVERIFY(writeFile(path, writeLibrary({everyKey()})));
    LibraryDocument document;
    QVERIFY(document.open(path).load.ok);
    document.removeReport(0);
    // Someone else's change, of the same size, within the same second.
    QByteArray theirs = readAll(path);
    theirs.replace("ORDERS", "SALES!");
    QVERIFY(writeFile(path, theirs));
    // A refused save leaves their bytes untouched and keeps the document modified.
    QCOMPARE(document.save().status, LibraryDocument::SaveStatus::ChangedOnDisk);
    QCOMPARE(readAll(path), theirs);
    QVERIFY(document.isModified());

    // Forcing the save moves their text to the backup; the file is then empty because the only
    // report was removed.
    const auto saved = document.save(LibraryDocument::SaveOptions{true});
    QCOMPARE(saved.status, LibraryDocument::SaveStatus::Saved);
    QCOMPARE(readAll(saved.backupPath), theirs);
    QCOMPARE(readAll(path), QByteArray());

    // A library that appears where a new one was to be saved is someone else's too.
    const QString fresh = dir.filePath(u"new.toml"_s);
    LibraryDocument created;
    created.newLibrary(fresh);
    QVERIFY(writeFile(fresh, "x"));
    QCOMPARE(created.save().status, LibraryDocument::SaveStatus::ChangedOnDisk);
    QCOMPARE(readAll(fresh), QByteArray("x"));
}

void TestLibraryDocument::edits()
{
    LibraryDocument document;
    document.newLibrary(u"unused.toml"_s);
    // Only the four successful edits (two adds, the replace and the move) emit reportsChanged; the
    // three rejected adds emit nothing, and modifiedChanged fires once, on the first change.
    QSignalSpy changes(&document, &LibraryDocument::reportsChanged);
    QSignalSpy modified(&document, &LibraryDocument::modifiedChanged);
    QVERIFY(document.addReport(everyKey()).ok);
    ReportDefinition copy = everyKey();
    copy.name = copy.name.toUpper();
    // Duplicate names are compared regardless of letter case, so the upper-cased copy is refused.
    QVERIFY(document.addReport(copy).error.contains(u"already has a report"_s));
    copy.name = u"Second"_s;
    copy.master.clear();
    QVERIFY(document.addReport(copy).error.contains(u"needs a master table"_s));
    copy.master = u"T"_s;
    // A 300-character format is refused; clearing it lets the same report in.
    copy.columns[0].format = QString(300, u'0');
    QVERIFY(!document.addReport(copy).ok);
    copy.columns[0].format.clear();
    QVERIFY(document.addReport(copy).ok);
    // A report may keep its own name in another letter case.
    copy.name = u"SECOND"_s;
    QVERIFY(document.replaceReport(1, copy).ok);
    document.moveReport(1, 0);
    // indexOf also ignores case: "second" finds "SECOND", which the move put at index 0.
    QCOMPARE(document.indexOf(u"second"_s), 0);
    QCOMPARE(changes.size(), 4);
    QCOMPARE(modified.size(), 1);
    QVERIFY(document.isModified());
}

void TestLibraryDocument::newReport_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("total");  // field of a sum
    // A result is either the comma-joined column fields of the made report or the start of its
    // error.
    QTest::addColumn<QString>("result"); // the columns' fields, or the error's start

    QTest::newRow("every field") << u"customers"_s << QStringList() << QString() << QString()
                                 << u"CustNo,Name,STATE"_s;
    // Requested names are matched regardless of case and come back in catalog spelling and in
    // request order, so state, custno give STATE,CustNo, and the total "CUSTNO" lands on CustNo.
    QTest::newRow("catalog spelling") << u"CUSTOMERS"_s << QStringList{u"state"_s, u"custno"_s}
                                      << u"STATE"_s << u"CUSTNO"_s << u"STATE,CustNo"_s;
    // The error lists the catalog's tables in the order tables() gives them.
    QTest::newRow("unknown table") << u"nope"_s << QStringList() << QString() << QString()
                                   << u"Unknown table 'nope' in demo.sqlite; its tables: "
                                      "Customers, ORDERS"_s;
    QTest::newRow("unknown field")
        << u"Customers"_s << QStringList{u"Name"_s, u"ZIP"_s} << QString() << QString()
        << u"Unknown field 'ZIP' in table Customers"_s;
    QTest::newRow("unknown group")
        << u"Customers"_s << QStringList() << u"ZIP"_s << QString() << u"Unknown field 'ZIP'"_s;
    // A total is accepted only for a field that the report also shows.
    QTest::newRow("total of a field left out")
        << u"Customers"_s << QStringList{u"Name"_s} << QString() << u"CustNo"_s
        << u"The total of 'CustNo' needs it among the report's fields"_s;
}

void TestLibraryDocument::newReport()
{
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    QFETCH(QString, group);
    QFETCH(QString, total);
    QFETCH(QString, result);
    // Totals start empty and get one sum only when the row names a field.
    NewReportRequest request{u"R"_s, u"demo.sqlite"_s, table, fields, group, {}, {}};
    if (!total.isEmpty())
        request.totals.append({total, Total::Sum});
    FakeCatalog catalog;
    const NewReportResult made = makeNewReport(request, catalog);
    // No report means a failure row, which checks only the start of the error.
    if (!made.report) {
        QVERIFY2(made.error.startsWith(result), qPrintable(made.error));
        return;
    }
    QStringList columns;
    for (const ColumnDefinition &c : made.report->columns) {
        columns << c.field;
        // A made column keeps no heading of its own beyond its display heading, and width 0 leaves
        // its sizing to the layout.
        QCOMPARE(c.heading, c.displayHeading());
        QCOMPARE(c.width, 0);
        // compare() is nonzero when names differ, so only the column matching the total, in any
        // case, carries the sum.
        QCOMPARE(c.total, c.field.compare(total, Qt::CaseInsensitive) ? Total::None : Total::Sum);
    }
    QCOMPARE(columns.join(u','), result);
    QCOMPARE(made.report->title, u"R"_s);
    QCOMPARE(made.report->groups.size(), group.isEmpty() ? 0 : 1);
    LibraryDocument document;
    // An empty result from check() means the made report passes the document's own checks.
    QVERIFY(document.check(*made.report).isEmpty());
}

QTEST_GUILESS_MAIN(TestLibraryDocument)
#include "tst_librarydocument.moc"
