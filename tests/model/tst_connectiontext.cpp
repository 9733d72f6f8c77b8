// Connection URIs as they are shown, logged and printed: no password, the rest unchanged.
#include "connectiontext.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestConnectionText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dataSource_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password")
            << u"postgresql://orvanta:s3cret@127.0.0.1:5433/orvtest"_s
            << u"postgresql://orvanta@127.0.0.1:5433/orvtest"_s;
        QTest::newRow("empty password") << u"mariadb://u:@h/d"_s << u"mariadb://u@h/d"_s;
        QTest::newRow("at sign in the password")
            << u"mysql://u:p@ss@h:3306/d"_s << u"mysql://u@h:3306/d"_s;
        QTest::newRow("blank in the password")
            << u"postgres://u:two words@h/d"_s << u"postgres://u@h/d"_s;
        QTest::newRow("password setting")
            << u"postgresql://h/d?sslmode=require&password=s3cret&application_name=x"_s
            << u"postgresql://h/d?sslmode=require&application_name=x"_s;
        QTest::newRow("only a password setting")
            << u"mariadb://h/d?PWD=s3cret"_s << u"mariadb://h/d"_s;
        QTest::newRow("encoded setting name")
            << u"postgresql://h/d?pass%77ord=s3cret"_s << u"postgresql://h/d"_s;
        QTest::newRow("no password")
            << u"postgresql://u@[::1]:5432/d"_s << u"postgresql://u@[::1]:5432/d"_s;
        QTest::newRow("port without user")
            << u"postgresql://h:5432/d"_s << u"postgresql://h:5432/d"_s;
        QTest::newRow("at sign after the path")
            << u"postgresql://h:5432/d?user=a@b"_s << u"postgresql://h:5432/d?user=a@b"_s;
        QTest::newRow("an ODBC DSN") << u"OrvAlpha"_s << u"OrvAlpha"_s;
        QTest::newRow("a file") << u"data/sales:2024.sqlite"_s << u"data/sales:2024.sqlite"_s;
    }

    void dataSource()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(orv::dataSourceWithoutPassword(given), shown);
    }

    void message_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("shown");
        QTest::newRow("URI in a sentence")
            << u"mariadb://u:s3cret@h/d is not a valid data source name"_s << QString()
            << u"mariadb://u@h/d is not a valid data source name"_s;
        QTest::newRow("quoted, two of them")
            << u"from \"postgresql://a:x1@h/d\" to 'mysql://b:x2@k/e'"_s << QString()
            << u"from \"postgresql://a@h/d\" to 'mysql://b@k/e'"_s;
        QTest::newRow("the data source with a blank in its password")
            << u"Cannot open mariadb://u:two words@h/d: refused"_s << u"mariadb://u:two words@h/d"_s
            << u"Cannot open mariadb://u@h/d: refused"_s;
        QTest::newRow("no URI") << u"Report library not found: a:b@c"_s << QString()
                                << u"Report library not found: a:b@c"_s;
    }

    void message()
    {
        QFETCH(QString, message);
        QFETCH(QString, dataSource);
        QFETCH(QString, shown);
        QCOMPARE(orv::messageWithoutPasswords(message, dataSource), shown);
    }
};

QTEST_APPLESS_MAIN(TestConnectionText)
#include "tst_connectiontext.moc"
