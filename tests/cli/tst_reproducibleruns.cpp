// With SOURCE_DATE_EPOCH set, separate runs of the same set write the same bytes into every
// file, PDF included: nothing may follow the process's clock or its random hash seed.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestReproducibleRuns final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void separateRunsWriteTheSameBytes();
};

void TestReproducibleRuns::separateRunsWriteTheSameBytes()
{
    QTemporaryDir dir;
    const QByteArray library = QDir(QStringLiteral(ORVANTA_BINDIR "/../examples"))
                                   .absoluteFilePath(u"demo.toml"_s)
                                   .toUtf8();
    // Destination, report, file. The grouped report paints in two faces, whose order in the
    // PDF came from a hash.
    const char *items[][3] = {{" ", "Sales by Region", "groups.pdf"},
                              {" ", "Order Lines", "lines.pdf"},
                              {"X", "Products", "products.dbf"},
                              {"R", "Sales by Region", "groups.rtf"},
                              {"W", "Products", "products.wks"}};
    QByteArray set = "FileVersion::Version 1.1 SQL\r\n";
    for (const auto &item : items)
        set += QByteArray("RI_REPORT::") + item[1] + "\r\nRI_LIBRARY::" + library +
               "\r\nRI_PRINTER::" + item[0] +
               "\r\nRI_OUTFILE::" + dir.filePath(QString::fromLatin1(item[2])).toUtf8() +
               "\r\nRI_QUERY::S\r\n";
    set += "SetEnd";
    QFile file(dir.filePath(u"set.ovs"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(set);
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SOURCE_DATE_EPOCH"_s, u"1767225600"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    QMap<QString, QByteArray> first;
    // Two faces come out in one order or the other: four runs miss a seed-dependent order
    // with a chance of one in eight.
    for (int run = 0; run < 4; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ORVANTA_BINDIR "/orvanta-run"), {file.fileName()});
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        for (const auto &item : items) {
            const QString name = QString::fromLatin1(item[2]);
            QFile out(dir.filePath(name));
            QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray hash =
                QCryptographicHash::hash(out.readAll(), QCryptographicHash::Sha256);
            if (run == 0)
                first.insert(name, hash);
            else
                QVERIFY2(hash == first.value(name),
                         qPrintable(name + u" differs in run "_s + QString::number(run + 1)));
        }
    }
}

QTEST_GUILESS_MAIN(TestReproducibleRuns)
#include "tst_reproducibleruns.moc"
