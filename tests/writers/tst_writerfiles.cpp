#include "datawriter.h"
#include "destinations.h"
#include "htmlreportwriter.h"
#include "outputfile.h"
#include "reportrtfwriter.h"
#include "workbookwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum class Ending { Finish, Abort, Destroy, Fail };

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

int fileMode(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A paged report writer (report RTF, HTML) through begin, three rows and the ending; a
// failed run hands it a row of two cells for its one column.
template <typename Writer> bool runPages(Writer &writer, const QString &target, Ending ending)
{
    if (!writer.begin(target, u"Title"_s) || !writer.beginPage(1, {}) ||
        !writer.headings({{u"A"_s}}))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!writer.row({{QString::number(i)}}))
            return false;
    if (ending == Ending::Fail)
        return !writer.row({{u"1"_s}, {u"2"_s}}) && !writer.errorString().isEmpty() &&
               !writer.finish();
    if (ending == Ending::Abort)
        writer.abort();
    if (ending == Ending::Finish)
        return writer.endPage() && writer.finish();
    return true;
}

// Runs one writer of the destination code through begin, three rows and the ending.
// 'R' drives the report RTF writer with the same shape, 'H' the HTML page, 'K' the
// workbook.
bool run(char code, const QString &target, Ending ending)
{
    if (code == 'R') {
        orv::writers::ReportRtfWriter writer;
        return runPages(writer, target, ending);
    }
    if (code == 'H') {
        orv::writers::HtmlReportWriter writer;
        return runPages(writer, target, ending);
    }
    std::unique_ptr<orv::writers::DataWriter> writer;
    if (code == 'K')
        writer = std::make_unique<orv::writers::WorkbookWriter>();
    else
        writer = orv::writers::makeRowWriter(code);
    orv::writers::Column column;
    column.name = u"A"_s;
    column.type = orv::writers::ColumnType::Number;
    if (!writer->begin(target, {column}))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!writer->writeRow({qint64(i)}))
            return false;
    if (ending == Ending::Fail)
        return !writer->writeRow({qint64(1), qint64(2)}) && !writer->errorString().isEmpty() &&
               !writer->finish();
    if (ending == Ending::Abort)
        writer->abort();
    if (ending == Ending::Finish)
        return writer->finish();
    return true;
}

} // namespace

class TestWriterFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every file writer: only finish() puts a file in place, with an old target's mode; an
    // abort, a failure or a writer destroyed unfinished leaves the old target as it was
    // and nothing else in the folder. Delimited text checks no row, so it has no failure.
    void onlyFinishPutsAFileInPlace_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("existingTarget");
        for (const char code : {'X', 'M', 'W', 'C', 'K', 'R', 'H'}) {
            for (const bool existing : {false, true}) {
                const QByteArray suffix = existing ? " over an old file" : "";
                const QList<QPair<Ending, QByteArray>> endings{{Ending::Finish, " finish"},
                                                               {Ending::Abort, " abort"},
                                                               {Ending::Destroy, " destroyed"},
                                                               {Ending::Fail, " failed"}};
                for (const auto &[end, name] : endings) {
                    if (code == 'C' && end == Ending::Fail)
                        continue;
                    const QByteArray tag = QByteArray(1, code) + name + suffix;
                    QTest::newRow(tag.constData()) << code << int(end) << existing;
                }
            }
        }
    }

    void onlyFinishPutsAFileInPlace()
    {
        QFETCH(char, code);
        QFETCH(int, ending);
        QFETCH(bool, existingTarget);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out.file"_s);
        if (existingTarget) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        }
        QVERIFY(run(code, target, Ending(ending)));
        if (Ending(ending) == Ending::Finish) {
            QCOMPARE(entries(dir.path()), QStringList{u"out.file"_s});
            QFile out(target);
            QVERIFY(out.open(QIODevice::ReadOnly));
            QVERIFY(out.size() > 3);
            if (existingTarget)
                QCOMPARE(fileMode(target), 0640);
        } else if (existingTarget) {
            QCOMPARE(entries(dir.path()), QStringList{u"out.file"_s});
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
            QCOMPARE(fileMode(target), 0640);
        } else {
            QCOMPARE(entries(dir.path()), QStringList());
        }
    }

    // A new file gets the umask's mode, whoever writes it: the workbook's own temporary
    // file is made like the others'.
    void newFileTakesTheUmask_data()
    {
        QTest::addColumn<char>("code");
        for (const char code : {'X', 'K', 'H'})
            QTest::newRow(QByteArray(1, code).constData()) << code;
    }

    void newFileTakesTheUmask()
    {
        QFETCH(char, code);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out.file"_s);
        const mode_t before = ::umask(027);
        const bool written = run(code, target, Ending::Finish);
        ::umask(before);
        QVERIFY(written);
        QCOMPARE(fileMode(target), 0640);
    }

    // A target that is a symbolic link stays one: the file it names gets the new content.
    void linkedTargetStaysALink_data()
    {
        QTest::addColumn<char>("code");
        for (const char code : {'X', 'K'})
            QTest::newRow(QByteArray(1, code).constData()) << code;
    }

    void linkedTargetStaysALink()
    {
        QFETCH(char, code);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
        const QString real = dir.filePath(u"real/out.file"_s);
        const QString link = dir.filePath(u"link.file"_s);
        QFile old(real);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QVERIFY(QFile::link(real, link));
        QVERIFY(run(code, link, Ending::Finish));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(real).size() > 3);
        QCOMPARE(entries(dir.filePath(u"real"_s)), QStringList{u"out.file"_s});
        QCOMPARE(entries(dir.path()), (QStringList{u"link.file"_s, u"real"_s}));
    }

    void missingFolderFailsClearly_data()
    {
        QTest::addColumn<char>("code");
        QTest::newRow("X") << 'X';
        QTest::newRow("M") << 'M';
        QTest::newRow("W") << 'W';
    }

    void missingFolderFailsClearly()
    {
        QFETCH(char, code);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"no such folder/out.file"_s);
        auto writer = orv::writers::makeDataWriter(code);
        QVERIFY(!writer->begin(target, {orv::writers::Column{u"A"_s, {}, {}, 0, 0}}));
        QCOMPARE(writer->errorString(),
                 u"The folder of the output file %1 does not exist."_s.arg(target));
        QVERIFY(!writer->writeRow({u"x"_s}));
        QVERIFY(!writer->finish());
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // A whole file written at once has mode 0644 whatever the umask or the old target's
    // mode, and nothing else is left in the folder.
    void wholeFileMode_data()
    {
        QTest::addColumn<int>("oldMode"); // -1: no target yet
        QTest::addColumn<int>("umask");
        QTest::newRow("new, umask 022") << -1 << 022;
        QTest::newRow("new, umask 077") << -1 << 077;
        QTest::newRow("replacing a 0600 file") << 0600 << 022;
        QTest::newRow("replacing a 0666 file") << 0666 << 0;
    }

    void wholeFileMode()
    {
        QFETCH(int, oldMode);
        QFETCH(int, umask);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"copy.txt"_s);
        if (oldMode >= 0) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
            old.close();
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)), 0);
        }
        const mode_t before = ::umask(mode_t(umask));
        const QString error = orv::writeWholeFile(target, "new");
        ::umask(before);
        QCOMPARE(error, QString());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0644);
        QCOMPARE(entries(dir.path()), QStringList{u"copy.txt"_s});
    }

    // The message names the whole path, however long, and says why.
    void wholeFileFailureNamesThePath()
    {
        QTemporaryDir dir;
        const QString target =
            dir.filePath(QString(150, u'f') + u"/no such folder/"_s + QString(100, u'n'));
        const QString error = orv::writeWholeFile(target, "new");
        QVERIFY2(error.startsWith(target + u": "_s), qPrintable(error));
        QVERIFY(error.size() > target.size() + 2);
        QCOMPARE(entries(dir.path()), QStringList());
    }

    void onlyDataDestinationsHaveADataWriter()
    {
        for (const char code : {'X', 'M', 'W'})
            QVERIFY(orv::writers::makeDataWriter(code));
        for (const char code : {'C', 'T', 'R', 'P', ' ', 'D', '?', 'x', '\0'})
            QVERIFY(!orv::writers::makeDataWriter(code));
    }
    // The table decides which destinations stream rows to a writer; "?" writes no file of
    // its own until a person has chosen, but its suggested file is still guarded.
    void rowWritersFollowTheDestinationTable()
    {
        using orv::DestinationWriter;
        for (const orv::Destination &d : orv::kDestinations) {
            const bool rows = d.writer == DestinationWriter::DelimitedText ||
                              d.writer == DestinationWriter::Dbf ||
                              d.writer == DestinationWriter::MergeDocument ||
                              d.writer == DestinationWriter::Worksheet;
            QVERIFY2(bool(orv::writers::makeRowWriter(d.code)) == rows,
                     QByteArray(1, d.code).constData());
        }
        QVERIFY(!orv::writers::makeRowWriter('x'));
        QVERIFY(!orv::writesOutputFile('?') && orv::mayWriteOutputFile('?'));
        QVERIFY(!orv::writesOutputFile('P') && !orv::mayWriteOutputFile('D'));
        QVERIFY(orv::writesOutputFile(' ') && orv::writesOutputFile('C'));
    }

    // Delimited text takes the source's bytes as they are: quoted where a comma, a quote
    // or a line break needs it, invalid UTF-8 untouched, a null an empty field.
    void delimitedTextKeepsTheSourceBytes()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out.csv"_s);
        auto writer = orv::writers::makeRowWriter('C');
        QVERIFY(writer->takesSourceText());
        QVERIFY(writer->begin(target, {orv::writers::Column{u"A,1"_s, {}, {}, 0, 0},
                                       orv::writers::Column{u"B"_s, {}, {}, 0, 0}}));
        QVERIFY(writer->writeRow({QByteArray("say \"hi\""), QVariant()}));
        QVERIFY(writer->writeRow({QByteArray("\xff\xfe"), QByteArray("a\nb")}));
        QVERIFY(writer->finish());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("\"A,1\",B\r\n\"say \"\"hi\"\"\",\r\n\xff\xfe,\"a\nb\"\r\n"));
        QCOMPARE(entries(dir.path()), QStringList{u"out.csv"_s});
    }

    // Rows of the source's own texts make the same bytes as the same values handed over as
    // QVariants: a null QByteArray in the table is a null value. Each row is written three
    // times, so a line longer than the output's buffer passes it too.
    void delimitedTextTakesSourceTexts_data()
    {
        QTest::addColumn<QByteArrayList>("values");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("null beside empty") << QByteArrayList{QByteArray(), ""} << QByteArray(",");
        QTest::newRow("no values") << QByteArrayList{} << QByteArray();
        QTest::newRow("comma and quotes")
            << QByteArrayList{"a,b", "say \"hi\""} << QByteArray("\"a,b\",\"say \"\"hi\"\"\"");
        QTest::newRow("NUL") << QByteArrayList{QByteArray("a\0b", 3), "x"}
                             << QByteArray("a\0b,x", 5);
        QTest::newRow("NUL and line feed")
            << QByteArrayList{QByteArray("\0\n", 2)} << QByteArray("\"\0\n\"", 4);
        QTest::newRow("carriage return") << QByteArrayList{"a\rb"} << QByteArray("\"a\rb\"");
        QTest::newRow("half the buffer")
            << QByteArrayList{QByteArray(40000, 'x')} << QByteArray(40000, 'x');
        QTest::newRow("twice the buffer of quotes")
            << QByteArrayList{QByteArray(70000, '"')}
            << QByteArray(1, '"') + QByteArray(140000, '"') + QByteArray(1, '"');
    }

    void delimitedTextTakesSourceTexts()
    {
        QFETCH(QByteArrayList, values);
        QFETCH(QByteArray, line);
        std::vector<orv::writers::SourceText> texts;
        QVariantList variants;
        for (const QByteArray &v : values) {
            texts.push_back({{v.constData(), size_t(v.size())}, v.isNull()});
            variants << (v.isNull() ? QVariant() : QVariant(v));
        }
        QTemporaryDir dir;
        QByteArrayList written;
        for (const bool asTexts : {true, false}) {
            const QString target = dir.filePath(asTexts ? u"texts.csv"_s : u"variants.csv"_s);
            auto writer = orv::writers::makeRowWriter('C');
            QVERIFY(writer->begin(target, {orv::writers::Column{u"A"_s, {}, {}, 0, 0}}));
            for (int i = 0; i < 3; ++i)
                QVERIFY(asTexts ? writer->writeSourceRow(texts) : writer->writeRow(variants));
            QVERIFY(writer->finish());
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            written << file.readAll();
        }
        const QByteArray row = line + "\r\n";
        QCOMPARE(written.at(0), "A\r\n" + row + row + row);
        QCOMPARE(written.at(1), written.at(0));
    }
};

QTEST_APPLESS_MAIN(TestWriterFiles)
#include "tst_writerfiles.moc"
