// The "Server..." dialog's rules without a window: which values make a URI, the URI made, and
// what is read back from one.
#include "serveraddress.h"

#include <QTest>

using namespace orv::rtdialogs;

Q_DECLARE_METATYPE(ServerType)

namespace {

ServerAddress address(ServerType type, const QString &host, const QString &port,
                      const QString &database, const QString &user)
{
    ServerAddress a;
    a.type = type;
    a.host = host;
    a.port = port;
    a.database = database;
    a.user = user;
    return a;
}

} // namespace

class ServerAddressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void problem_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("problem"); // a word of it; empty: none
        const QString db = QStringLiteral("sales");
        QTest::newRow("host name") << "db.example.org"
                                   << "5432" << db << "";
        QTest::newRow("single label") << "localhost"
                                      << "1" << db << "";
        QTest::newRow("IPv4") << "127.0.0.1"
                              << "65535" << db << "";
        QTest::newRow("IPv6") << "::1"
                              << "5432" << db << "";
        QTest::newRow("blanks around") << " db1 "
                                       << " 3306 "
                                       << " x "
                                       << "";
        QTest::newRow("no host") << ""
                                 << "5432" << db << "host name";
        QTest::newRow("blank host") << "  "
                                    << "5432" << db << "host name";
        QTest::newRow("blank inside") << "db host"
                                      << "5432" << db << "not a host";
        QTest::newRow("slash") << "db/x"
                               << "5432" << db << "not a host";
        QTest::newRow("at sign") << "u@db"
                                 << "5432" << db << "not a host";
        QTest::newRow("hyphen at a label's start") << "-db.org"
                                                   << "5432" << db << "not a host";
        QTest::newRow("empty label") << "db..org"
                                     << "5432" << db << "not a host";
        QTest::newRow("octet over 255") << "10.0.0.256"
                                        << "5432" << db << "not a host";
        QTest::newRow("three octets") << "10.0.1"
                                      << "5432" << db << "not a host";
        QTest::newRow("not IPv6") << "::g"
                                  << "5432" << db << "not a host";
        QTest::newRow("label of 64") << QString(64, u'a') << "5432" << db << "not a host";
        QTest::newRow("port 0") << "db"
                                << "0" << db << "port";
        QTest::newRow("port 65536") << "db"
                                    << "65536" << db << "port";
        QTest::newRow("port not a number") << "db"
                                           << "54x" << db << "port";
        QTest::newRow("no port") << "db"
                                 << "" << db << "port";
        QTest::newRow("negative port") << "db"
                                       << "-1" << db << "port";
        QTest::newRow("no database") << "db"
                                     << "5432"
                                     << ""
                                     << "database";
        QTest::newRow("blank database") << "db"
                                        << "5432"
                                        << "   "
                                        << "database";
        QTest::newRow("longer than the field") << "db"
                                               << "5432" << QString(250, u'd') << "longer";
    }

    void problem()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, database);
        QFETCH(QString, problem);
        const QString found =
            address(ServerType::PostgreSQL, host, port, database, QStringLiteral("u")).problem();
        if (problem.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
    }

    void uri_data()
    {
        QTest::addColumn<ServerType>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("uri");
        const auto pg = ServerType::PostgreSQL;
        const auto maria = ServerType::MariaDB;
        QTest::newRow("postgresql") << pg << "127.0.0.1"
                                    << "5433"
                                    << "orvtest"
                                    << "orvanta"
                                    << "postgresql://orvanta@127.0.0.1:5433/orvtest";
        QTest::newRow("mariadb") << maria << "db.example.org"
                                 << "3306"
                                 << "sales"
                                 << "rep"
                                 << "mariadb://rep@db.example.org:3306/sales";
        QTest::newRow("no user") << pg << "localhost"
                                 << "5432"
                                 << "demo"
                                 << ""
                                 << "postgresql://localhost:5432/demo";
        QTest::newRow("IPv6 in brackets") << pg << "::1"
                                          << "5432"
                                          << "demo"
                                          << ""
                                          << "postgresql://[::1]:5432/demo";
        QTest::newRow("signs percent-encoded")
            << maria << "db"
            << "3306"
            << "my db/2?#"
            << "a:b@c%"
            << "mariadb://a%3Ab%40c%25@db:3306/my%20db%2F2%3F%23";
        QTest::newRow("letters beyond ASCII") << pg << "db"
                                              << "5432"
                                              << "Bücher"
                                              << "José"
                                              << "postgresql://Jos%C3%A9@db:5432/B%C3%BCcher";
    }

    void uri()
    {
        QFETCH(ServerType, type);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, uri);
        const ServerAddress a = address(type, host, port, database, user);
        QCOMPARE(a.uri(), uri);
        // Read back, the same values.
        const auto back = ServerAddress::fromUri(uri);
        QVERIFY(back);
        QCOMPARE(back->type, type);
        QCOMPARE(back->host, host);
        QCOMPARE(back->port, port);
        QCOMPARE(back->database, database);
        QCOMPARE(back->user, user);
    }

    void fromUri_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written"); // empty: not a server URI the dialog reads
        QTest::newRow("password dropped") << "postgresql://orvanta:secret@127.0.0.1:5433/orvtest"
                                          << "postgresql://orvanta@127.0.0.1:5433/orvtest";
        QTest::newRow("password keyword dropped, others kept")
            << "postgres://db/x?password=secret&sslmode=require&PWD=s2"
            << "postgres://db/x?sslmode=require";
        QTest::newRow("mysql stays mysql") << "MYSQL://u@h:3307/d"
                                           << "mysql://u@h:3307/d";
        QTest::newRow("no port, no user") << "postgresql://localhost/demo"
                                          << "postgresql://localhost/demo";
        QTest::newRow("several hosts") << "postgresql://h1,h2/db"
                                       << "";
        QTest::newRow("an ODBC DSN") << "OrvAlpha"
                                     << "";
        QTest::newRow("a file") << "data/sales.sqlite"
                                << "";
        QTest::newRow("another scheme") << "sqlite:///x.db"
                                        << "";
    }

    void fromUri()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        const auto a = ServerAddress::fromUri(given);
        QCOMPARE(bool(a), !written.isEmpty());
        if (a)
            QCOMPARE(a->uri(), written);
    }

    void typeChangeWritesItsOwnScheme()
    {
        auto a = ServerAddress::fromUri(QStringLiteral("mysql://u@h:3306/d"));
        QVERIFY(a);
        a->type = ServerType::PostgreSQL;
        QCOMPARE(a->uri(), QStringLiteral("postgresql://u@h:3306/d"));
    }
};

QTEST_GUILESS_MAIN(ServerAddressTest)
#include "tst_serveraddress.moc"
