// What the runtime's files and the runner link: libttrpt.so itself no more than Qt Core,
// SQLite, ODBC and toml++ (every run loads it, and the graphical libraries cost more to load
// than a small export takes), and the painter and the dialogs in libttrpt-gui.so beside it.
// orvanta-run links Qt Core alone: Qt Gui comes with libttrpt-gui.so when a run paints,
// libcurl with liborvanta-mail.so when it mails. And the programs keep no large static
// thread-local data, which every start (and every thread) would zero page by page.
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The NEEDED entries of a shared object, from readelf.
QStringList neededLibraries(const QString &file, QString *error)
{
    QProcess p;
    p.start(u"readelf"_s, {u"-d"_s, file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = u"readelf -d failed: "_s + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    static const QRegularExpression needed(u"\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"_s);
    QStringList names;
    auto it = needed.globalMatch(QString::fromLocal8Bit(p.readAllStandardOutput()));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// The memory size of a program's thread-local segment (0 without one), from readelf.
qulonglong tlsSize(const QString &file, QString *error)
{
    QProcess p;
    p.start(u"readelf"_s, {u"-lW"_s, file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = u"readelf -l failed: "_s + QString::fromLocal8Bit(p.readAllStandardError());
        return 0;
    }
    // TLS Offset VirtAddr PhysAddr FileSiz MemSiz Flg Align
    static const QRegularExpression tls(u"^\\s*TLS(?:\\s+0x[0-9a-f]+){4}\\s+0x([0-9a-f]+)"_s,
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = tls.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

} // namespace

class TestTtrptLinks final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void needed_data();
    void needed();
    void threadLocalData_data();
    void threadLocalData();
};

void TestTtrptLinks::needed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("allowed"); // empty: anything
    QTest::addColumn<QStringList>("required");

    QStringList system{u"libstdc++.so.6"_s, u"libgcc_s.so.1"_s, u"libc.so.6"_s, u"libm.so.6"_s};
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer build links every file to the sanitizers' runtimes.
    system += QStringList{u"libasan.so.8"_s, u"libubsan.so.1"_s};
#endif
    QTest::newRow("libttrpt.so") << u"libttrpt.so"_s
                                 // libxlsxwriter writes the workbook destination; the
                                 // servers' client libraries are loaded on first use.
                                 << QStringList{u"libQt6Core.so.6"_s, u"libsqlite3.so.0"_s,
                                                u"libtomlplusplus.so.3"_s,
                                                u"libxlsxwriter.so.4"_s} +
                                        system
                                 << QStringList{u"libQt6Core.so.6"_s, u"libsqlite3.so.0"_s};
    QTest::newRow("libttrpt-gui.so")
        << u"libttrpt-gui.so"_s << QStringList()
        << QStringList{u"libQt6Gui.so.6"_s, u"libQt6Widgets.so.6"_s, u"libQt6PrintSupport.so.6"_s};
    QTest::newRow("orvanta-run") << u"orvanta-run"_s << QStringList{u"libQt6Core.so.6"_s} + system
                                 << QStringList{u"libQt6Core.so.6"_s};
}

void TestTtrptLinks::needed()
{
    QFETCH(QString, file);
    QFETCH(QStringList, allowed);
    QFETCH(QStringList, required);
    QString error;
    const QStringList needed = neededLibraries(QStringLiteral(ORVANTA_BINDIR "/") + file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString &name : needed) {
        // The dynamic loader (its name depends on the machine) is there in every process.
        if (!allowed.isEmpty() && !name.startsWith(u"ld-"_s))
            QVERIFY2(allowed.contains(name), qPrintable(file + u" needs "_s + name));
    }
    for (const QString &name : required)
        QVERIFY2(needed.contains(name), qPrintable(file + u" does not need "_s + name));
}

void TestTtrptLinks::threadLocalData_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("orvanta-run") << u"orvanta-run"_s;
    QTest::newRow("orvanta") << u"orvanta"_s;
}

void TestTtrptLinks::threadLocalData()
{
    QFETCH(QString, file);
    QString error;
    const qulonglong size = tlsSize(QStringLiteral(ORVANTA_BINDIR "/") + file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(size <= 4096,
             qPrintable(u"%1 has %2 bytes of thread-local data"_s.arg(file).arg(size)));
}

QTEST_APPLESS_MAIN(TestTtrptLinks)
#include "tst_ttrptlinks.moc"
