#include "datawriter.h"
#include "destinations.h"
#include "outputfile.h"
#include "reportrtfwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

enum class Ending { Finish, Abort, Destroy };

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs one writer of the destination code through begin, three rows and the ending.
// 'R' drives the report RTF writer with the same shape.
bool run(char code, const QString &target, Ending ending)
{
    if (code == 'R') {
        auto writer = std::make_unique<orv::writers::ReportRtfWriter>();
        if (!writer->begin(target, u"Title"_s) || !writer->beginPage(1, {}) ||
            !writer->headings({{u"A"_s}}))
            return false;
        for (int i = 0; i < 3; ++i)
            if (!writer->row({{QString::number(i)}}))
                return false;
        if (ending == Ending::Abort)
            writer->abort();
        if (ending == Ending::Finish)
            return writer->endPage() && writer->finish();
        return true;
    }
    auto writer = orv::writers::makeDataWriter(code);
    orv::writers::Column column;
    column.name = u"A"_s;
    column.type = orv::writers::ColumnType::Number;
    if (!writer->begin(target, {column}))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!writer->writeRow({qint64(i)}))
            return false;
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
    void onlyFinishPutsAFileInPlace_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("existingTarget");
        for (const char code : {'X', 'M', 'W', 'R'}) {
            for (const bool existing : {false, true}) {
                const QByteArray suffix = existing ? " over an old file" : "";
                const QList<QPair<Ending, QByteArray>> endings{{Ending::Finish, " finish"},
                                                               {Ending::Abort, " abort"},
                                                               {Ending::Destroy, " destroyed"}};
                for (const auto &[end, name] : endings) {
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
        }
        QVERIFY(run(code, target, Ending(ending)));
        if (Ending(ending) == Ending::Finish) {
            QCOMPARE(entries(dir.path()), QStringList{u"out.file"_s});
            QFile out(target);
            QVERIFY(out.open(QIODevice::ReadOnly));
            QVERIFY(out.size() > 3);
        } else if (existingTarget) {
            QCOMPARE(entries(dir.path()), QStringList{u"out.file"_s});
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
        } else {
            QCOMPARE(entries(dir.path()), QStringList());
        }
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
};

QTEST_APPLESS_MAIN(TestWriterFiles)
#include "tst_writerfiles.moc"
