#pragma once

#include <QString>
#include <optional>

namespace orv::rtdialogs {

// The database servers a data source may name by a connection URI instead of an ODBC DSN.
enum class ServerType { PostgreSQL, MariaDB };

// What the "Server..." dialog asks, and the URI it makes of it. No password: a URI is stored
// in report libraries and sets in plain text, so the password stays in the item's own field,
// PostgreSQL's password file or MariaDB's option file. Window-free.
struct ServerAddress
{
    ServerType type = ServerType::PostgreSQL;
    // The scheme as given ("mysql" stays "mysql"); empty or another type's: the type's own.
    QString scheme;
    QString host;
    QString port; // as typed; checked by problem()
    QString database;
    QString user;
    // The URI's query ("sslmode=require"), kept as it was, less any password.
    QString options;

    static int defaultPort(ServerType type);
    // The longest URI the program's data source field holds.
    static constexpr int kMaxUriLength = 255; // bytes

    // Why these values make no usable URI, or empty: a host name or IP address, a port from
    // 1 to 65535, a database, and a URI that fits the data source field.
    QString problem() const;

    // postgresql://user@host:port/database, mariadb://..., with the user and database
    // percent-encoded; an IPv6 address in brackets.
    QString uri() const;

    // The server a URI names: postgresql:// or postgres://, mariadb:// or mysql://. A password
    // in it is dropped. nullopt for anything else, or a URI of several hosts.
    static std::optional<ServerAddress> fromUri(const QString &uri);

    // True for a text that starts with one of the schemes above.
    static bool isServerUri(const QString &text);
};

// A host name (letters, digits and hyphens in dot-separated labels), an IPv4 address or an
// IPv6 address.
bool isHostNameOrAddress(const QString &host);

} // namespace orv::rtdialogs
