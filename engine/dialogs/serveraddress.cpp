/*
 * Converts between a server connection URI and the separate fields of ServerAddress, and checks
 * those fields. fromUri splits a URI into scheme, user, host, port, database and options. uri()
 * joins the fields back, percent-encoding the user and database and bracketing IPv6 hosts. Both
 * directions pass the query through withoutPassword, so neither carries a password setting.
 * problem() checks host, port, database and the length of the built URI, and returns the first
 * failure's message or an empty string.
 */
#include "serveraddress.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace orv::rtdialogs {

namespace {

struct Scheme
{
    const char *name;
    ServerType type;
};

// The first of each type is the one a new URI gets.
constexpr Scheme kSchemes[] = {{"postgresql", ServerType::PostgreSQL},
                               {"postgres", ServerType::PostgreSQL},
                               {"mariadb", ServerType::MariaDB},
                               {"mysql", ServerType::MariaDB}};

const Scheme *schemeOf(const QString &text)
{
    for (const Scheme &s : kSchemes) {
        if (text.trimmed().startsWith(QLatin1String(s.name) + QLatin1String("://"),
                                      Qt::CaseInsensitive))
            return &s;
    }
    return nullptr;
}

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

bool isIpv4(const QString &host)
{
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.isEmpty() || part.size() > 3 || value > 255 || !part.front().isDigit())
            return false;
    }
    return true;
}

// The query's settings less any password (libpq's "password", a MariaDB "pwd").
QString withoutPassword(const QString &query)
{
    QStringList kept;
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        // Only the key before the first "=" is decoded and compared; a kept pair stays exactly as
        // written.
        const QString key = decoded(pair.section(u'=', 0, 0)).trimmed();
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0 &&
            key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) != 0)
            kept << pair;
    }
    return kept.join(u'&');
}

} // namespace

int ServerAddress::defaultPort(ServerType type)
{
    return type == ServerType::PostgreSQL ? 5432 : 3306;
}

bool isHostNameOrAddress(const QString &host)
{
    // 253 characters is the DNS limit on a whole host name.
    if (host.isEmpty() || host.size() > 253)
        return false;
    // A colon can only mean IPv6: QUrl in strict mode parses it, and a valid result whose host
    // still holds a colon is an IPv6 address.
    if (host.contains(u':')) {
        QUrl url;
        url.setScheme(QStringLiteral("x"));
        url.setHost(host, QUrl::StrictMode);
        return url.isValid() && url.host().contains(u':');
    }
    static const QRegularExpression kNumeric(QStringLiteral("^[0-9.]+$"));
    // Text of digits and dots only is held to dotted IPv4, so "1.2.3" fails instead of passing as
    // three labels.
    if (kNumeric.match(host).hasMatch())
        return isIpv4(host);
    static const QRegularExpression kLabel(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // A trailing dot is dropped before splitting; an empty label, as in "a..b", fails the pattern,
    // which needs 1 to 63 letters, digits or inner hyphens.
    const QStringList labels = host.endsWith(u'.') ? host.chopped(1).split(u'.') : host.split(u'.');
    for (const QString &label : labels) {
        if (!kLabel.match(label).hasMatch())
            return false;
    }
    return true;
}

QString ServerAddress::problem() const
{
    const QString name = host.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Give the server's host name or IP address.");
    if (!isHostNameOrAddress(name))
        return QStringLiteral("\"%1\" is not a host name or IP address.").arg(name);
    bool ok = false;
    // An empty or non-numeric port fails here, since toInt then reports no number.
    const int number = port.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > 65535)
        return QStringLiteral("The port must be a number from 1 to 65535.");
    if (database.trimmed().isEmpty())
        return QStringLiteral("Give the name of the database.");
    // Measured in UTF-8 bytes of the built URI, so percent-encoded characters count at their full
    // length.
    if (uri().toUtf8().size() > kMaxUriLength)
        return QStringLiteral("The address is longer than the %1 characters a data source holds.")
            .arg(kMaxUriLength);
    return {};
}

QString ServerAddress::uri() const
{
    const Scheme *given = schemeOf(scheme + QLatin1String("://"));
    QString text = QLatin1String(given && given->type == type
                                     ? given->name
                                     : (type == ServerType::PostgreSQL ? "postgresql" : "mariadb"));
    text += QLatin1String("://");
    if (!user.trimmed().isEmpty())
        text += encoded(user.trimmed()) + u'@';
    const QString name = host.trimmed();
    // Brackets keep an IPv6 host's colons from being read as the port separator.
    text += name.contains(u':') ? u'[' + name + u']' : name;
    if (!port.trimmed().isEmpty())
        text += u':' + port.trimmed();
    text += u'/' + encoded(database.trimmed());
    const QString query = withoutPassword(options);
    if (!query.isEmpty())
        text += u'?' + query;
    return text;
}

std::optional<ServerAddress> ServerAddress::fromUri(const QString &uri)
{
    const QString text = uri.trimmed();
    const Scheme *scheme = schemeOf(text);
    if (!scheme)
        return std::nullopt;
    ServerAddress a;
    a.type = scheme->type;
    a.scheme = QLatin1String(scheme->name);
    // Skips the scheme name and "://"; schemeOf matched exactly that prefix on the same trimmed
    // text.
    QString rest = text.mid(qsizetype(qstrlen(scheme->name)) + 3);
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        a.options = withoutPassword(rest.mid(question + 1));
        rest.truncate(question);
    }
    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    if (slash >= 0)
        a.database = decoded(rest.mid(slash + 1));
    // The last "@" ends the user part; anything after a ":" in it is dropped.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        a.user = decoded(authority.left(at).section(u':', 0, 0));
        authority.remove(0, at + 1);
    }
    if (authority.contains(u','))
        return std::nullopt; // several hosts: more than the dialog shows
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // The bracketed host is kept as written, not decoded, and the port is whatever follows
        // "]:".
        a.host = authority.mid(1, close - 1);
        authority.remove(0, close + 1);
        if (authority.startsWith(u':'))
            a.port = authority.mid(1);
        else if (!authority.isEmpty())
            return std::nullopt;
    } else {
        // Example: "dbhost:5433" gives host "dbhost" and port "5433"; a host with no colon leaves
        // the port empty.
        a.host = decoded(authority.section(u':', 0, 0));
        if (authority.contains(u':'))
            a.port = authority.section(u':', 1);
    }
    return a;
}

bool ServerAddress::isServerUri(const QString &text)
{
    return schemeOf(text) != nullptr;
}

} // namespace orv::rtdialogs
