// Which runs of orvanta-run get a GUI application: only sets that may paint. The scan is
// conservative: anything it cannot vouch for paints.
#include "paintscan.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A set of the current format with one item per destination code (nullptr: no
// RI_PRINTER line), lines ending in CR LF as the program writes them.
QByteArray setText(const QList<const char *> &destinations,
                   const QByteArray &first = "FileVersion::Version 1.1 SQL")
{
    QByteArray text = first + "\r\nTimerDate::\r\nTimerTime::\r\n";
    int n = 0;
    for (const char *code : destinations) {
        text += "- - - - " + QByteArray::number(++n) +
                " - - - -\r\nRI_REPORT::R\r\n"
                "RI_LIBRARY::/nonexistent/library.toml\r\nRI_OUTFILE::out.txt\r\n";
        if (code)
            text += QByteArray("RI_PRINTER::") + code + "\r\n";
        text += "RI_QUERY::S\r\n";
    }
    return text + "SetEnd";
}

} // namespace

class TestPaintScan final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mayPaint_data();
    void mayPaint();
    void paintFreeRunNeedsNoPlatform();

private:
    QString writeSet(const QByteArray &text);
    QTemporaryDir m_dir;
    int m_files = 0;
};

QString TestPaintScan::writeSet(const QByteArray &text)
{
    const QString path = m_dir.filePath(u"set%1.ovs"_s.arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

void TestPaintScan::mayPaint_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("paints");

    QTest::newRow("every data destination") << setText({"T", "C", "X", "M", "R", "W"}) << false;
    QTest::newRow("padded codes") << setText({" C ", "X\t"}) << false;
    QTest::newRow("no items") << setText({}) << false;
    QTest::newRow("printer") << setText({"C", "P"}) << true;
    QTest::newRow("print to file (blank)") << setText({" ", "C"}) << true;
    QTest::newRow("preview") << setText({"D"}) << true;
    QTest::newRow("asked at run time") << setText({"?"}) << true;
    QTest::newRow("item without destination") << setText({"C", nullptr}) << true;
    QTest::newRow("lower-case code") << setText({"c"}) << true;
    QTest::newRow("older format") << setText({"C"}, "Version 1.0") << true;
    QTest::newRow("after SetEnd") << setText({"C"}) + "\r\nRI_PRINTER::P" << false;
}

void TestPaintScan::mayPaint()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, paints);
    const QString path = writeSet(text);
    QVERIFY(!path.isEmpty());
    QCOMPARE(orv::cli::setMayPaint(path), paints);
}

// With a platform that does not exist, a GUI application ends the program at start; a run
// that needs none goes on to its items (which fail here: the library is missing) and ends
// with status 1, as do --show and --convert with status 0. A run that paints gets its GUI
// application whatever options come with the set (exit code -1: it ended at start).
void TestPaintScan::paintFreeRunNeedsNoPlatform()
{
    const QString set = writeSet(setText({"C", "T"}));
    const QString paints = writeSet(setText({"C", " "}));
    const QString json = m_dir.filePath(u"results.json"_s);
    struct Case
    {
        QStringList arguments;
        int exitCode;
    };
    const QList<Case> cases{{{set}, 1},
                            {{u"--show"_s, set}, 0},
                            {{u"--convert"_s, set, m_dir.filePath(u"copy.ovs"_s)}, 0},
                            {{set, u"--json"_s, json}, 1},
                            {{u"--show"_s, paints}, 0},
                            {{paints}, -1},
                            {{paints, u"--json"_s, json}, -1},
                            {{u"--json"_s, json, paints}, -1},
                            {{u"--check"_s, paints}, -1}};
    for (const Case &c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"no-such-platform"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(ORVANTA_BINDIR "/orvanta-run"), c.arguments);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray why = c.arguments.join(u' ').toUtf8() + ": " + p.readAllStandardError();
        if (c.exitCode < 0) {
            QVERIFY2(p.exitStatus() == QProcess::CrashExit, why.constData());
            continue;
        }
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, why.constData());
        QCOMPARE(p.exitCode(), c.exitCode);
    }
}

QTEST_GUILESS_MAIN(TestPaintScan)
#include "tst_paintscan.moc"
