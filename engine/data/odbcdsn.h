#pragma once

// ODBC data sources whose driver is PostgreSQL's or MariaDB's, opened with the server's own
// client library when the DSN's settings say nothing that the client library would do
// differently. The DSN is read from the files the driver manager reads; anything we do not
// know to be the same keeps the DSN on ODBC.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace orv::engine {

// An ini file's sections by lower-case name, each key by its lower-case name; the first of a
// repeated section or key counts, as for the driver manager.
using IniSections = QHash<QString, QHash<QString, QString>>;

IniSections parseIni(const QByteArray &text);

// The files the driver manager reads a DSN from, in its order: the user's, then the system's;
// and the file that names the drivers.
struct OdbcIniFiles
{
    QString user, system, drivers;
};

// From ODBCINI, HOME and ODBCSYSINI, with the driver manager's defaults.
OdbcIniFiles odbcIniFiles();

// The connection settings of a DSN that the client library takes one to one. Empty texts are
// left to the client library's defaults.
struct NativeDsn
{
    enum class Server { Postgres, Mariadb };
    Server server = Server::Postgres;
    QString host, port, database, user, password;
    QString sslMode; // PostgreSQL
    QString socket;  // MariaDB
};

// The DSN's native settings, or nullopt when it stays on ODBC: it is in neither file, its
// driver is not one we open natively, or a key is not one that maps one to one.
std::optional<NativeDsn> nativeDsn(const QString &dsn, const IniSections &user,
                                   const IniSections &system, const IniSections &drivers);

// The same from the files the driver manager would read; nullopt too when ORVANTA_ODBC_NATIVE
// is 0, which keeps every DSN on ODBC, or when ORVANTA_SQL_DIALECT chooses the SQL of every
// ODBC source.
std::optional<NativeDsn> nativeDsnFromFiles(const QString &dsn);

} // namespace orv::engine
