#include "helpcache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace orv;

class TestHelpCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyOlderManualsGo();
};

// The cache holds the collections of an older, the current and a newer manual, besides
// things that only look like collections; only the older manual's folder is removed, and a
// link is never followed into the folder it names.
void TestHelpCache::onlyOlderManualsGo()
{
    QTemporaryDir dir;
    const QDateTime manual = QDateTime::fromSecsSinceEpoch(0x65000000);
    auto stamp = [](qint64 secs) -> QString {
        return u"help-"_s + QString::number(secs, 16) + u"-1f00"_s;
    };
    const QString older = stamp(0x65000000 - 1);
    const QString current = stamp(0x65000000);
    const QString newer = stamp(0x65000000 + 3600);
    const QStringList kept = {current, newer, u"help-notes"_s, u"other"_s};
    QDir root(dir.path());
    for (const QString &name : kept + QStringList{older, u"outside"_s})
        QVERIFY(root.mkpath(name + u"/sub"_s));
    QFile collection(root.filePath(older + u"/orvanta.qhc"_s));
    QVERIFY(collection.open(QIODevice::WriteOnly));
    collection.close();
    QVERIFY(QFile::link(root.filePath(u"outside"_s), root.filePath(stamp(1))));

    QCOMPARE(removeOlderHelpCaches(dir.path(), manual), 1);

    QVERIFY(!root.exists(older));
    for (const QString &name : kept)
        QVERIFY2(root.exists(name + u"/sub"_s), qPrintable(name));
    QVERIFY(root.exists(u"outside/sub"_s));
    QVERIFY(QFileInfo(root.filePath(stamp(1))).isSymLink());
    QCOMPARE(removeOlderHelpCaches(dir.path() + u"/missing"_s, manual), 0);
}

QTEST_GUILESS_MAIN(TestHelpCache)
#include "tst_helpcache.moc"
