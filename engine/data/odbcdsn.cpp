#include "odbcdsn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace orv::engine {
namespace {

using Section = QHash<QString, QString>;

// Where a DSN key goes. Ignored: it changes how rows travel, never what they hold.
enum class Target { Host, Port, Database, User, Password, SslMode, Socket, Ignored, Utf8mb4, Zero };

struct Key
{
    const char *name; // lower case
    Target target;
};

// PostgreSQL's driver: the keys it reads from a DSN for the connection (not the short names of
// a connection string, such as UID, which it does not read there), fetching in blocks
// through a cursor, and the read-only flag (we only read anyway). Its other keys change types
// or values (booleans as characters, texts as long texts, widths), run statements of their
// own, or reach the client library in ways we would have to copy: they keep the DSN on ODBC.
constexpr Key kPostgresKeys[] = {
    {"driver", Target::Ignored},          {"description", Target::Ignored},
    {"servername", Target::Host},         {"port", Target::Port},
    {"database", Target::Database},       {"username", Target::User},
    {"password", Target::Password},       {"sslmode", Target::SslMode},
    {"usedeclarefetch", Target::Ignored}, {"fetch", Target::Ignored},
    {"readonly", Target::Ignored},
};

// MariaDB's driver. Its texts are UTF-8 (utf8mb4) unless Charset names another set;
// CharacterSet is not its key, and is taken only as utf8mb4. No option flags.
constexpr Key kMariadbKeys[] = {
    {"driver", Target::Ignored},
    {"description", Target::Ignored},
    {"server", Target::Host},
    {"port", Target::Port},
    {"database", Target::Database},
    {"db", Target::Database},
    {"user", Target::User},
    {"uid", Target::User},
    {"password", Target::Password},
    {"pwd", Target::Password},
    {"socket", Target::Socket},
    {"charset", Target::Utf8mb4},
    {"characterset", Target::Utf8mb4},
    {"option", Target::Zero},
};

// PostgreSQL's driver connects without TLS unless the DSN asks for it, and to the usual port;
// the native connection is told the same, so that PGSSLMODE and PGPORT change neither.
constexpr char kPostgresSslMode[] = "disable";
constexpr char kPostgresPort[] = "5432";

bool validSslMode(const QString &mode)
{
    for (const char *known :
         {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}) {
        if (mode == QLatin1String(known))
            return true;
    }
    return false;
}

// The server a driver library file serves, by its file name.
std::optional<NativeDsn::Server> serverOfDriver(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    if (name == QLatin1String("psqlodbcw.so"))
        return NativeDsn::Server::Postgres;
    if (name == QLatin1String("libmaodbc.so"))
        return NativeDsn::Server::Mariadb;
    return std::nullopt;
}

// Sets what one key maps to; false when it does not map one to one.
bool mapKey(Target target, const QString &value, NativeDsn *out)
{
    switch (target) {
    case Target::Host:
        out->host = value;
        return true;
    case Target::Port:
        out->port = value;
        return value.isEmpty() || value.toUShort() > 0;
    case Target::Database:
        out->database = value;
        return true;
    case Target::User:
        out->user = value;
        return true;
    case Target::Password:
        out->password = value;
        return true;
    case Target::SslMode:
        out->sslMode = value.toLower();
        return value.isEmpty() || validSslMode(out->sslMode);
    case Target::Socket:
        out->socket = value;
        return true;
    case Target::Ignored:
        return true;
    case Target::Utf8mb4:
        return value.compare(QLatin1String("utf8mb4"), Qt::CaseInsensitive) == 0;
    case Target::Zero:
        return value.isEmpty() || value == QLatin1String("0");
    }
    return false;
}

template <size_t N>
std::optional<NativeDsn> mapSection(const Section &section, const Key (&keys)[N], NativeDsn dsn)
{
    for (auto it = section.constBegin(); it != section.constEnd(); ++it) {
        const Key *key = std::find_if(std::begin(keys), std::end(keys), [&](const Key &k) {
            return it.key() == QLatin1String(k.name);
        });
        if (key == std::end(keys) || !mapKey(key->target, it.value(), &dsn))
            return std::nullopt;
    }
    return dsn;
}

IniSections readIni(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return parseIni(file.readAll());
}

} // namespace

IniSections parseIni(const QByteArray &text)
{
    IniSections sections;
    Section *current = nullptr;
    QSet<QString> seen;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed().toLower();
            // A section named twice: the first one counts, the second is skipped.
            current = seen.contains(name) ? nullptr : &sections[name];
            seen.insert(name);
            continue;
        }
        if (!current)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed().toLower();
        if (!current->contains(key))
            current->insert(key, equals < 0 ? QString() : line.mid(equals + 1).trimmed());
    }
    return sections;
}

OdbcIniFiles odbcIniFiles()
{
    OdbcIniFiles files;
    const QString userIni = qEnvironmentVariable("ODBCINI");
    files.user = userIni.isEmpty() ? QDir::home().filePath(QStringLiteral(".odbc.ini")) : userIni;
    QString systemDir = qEnvironmentVariable("ODBCSYSINI");
    if (systemDir.isEmpty())
        systemDir = QStringLiteral("/etc");
    const QString driversName = qEnvironmentVariable("ODBCINSTINI");
    files.system = QDir(systemDir).filePath(QStringLiteral("odbc.ini"));
    files.drivers = QDir(systemDir).filePath(driversName.isEmpty() ? QStringLiteral("odbcinst.ini")
                                                                   : driversName);
    return files;
}

std::optional<NativeDsn> nativeDsn(const QString &dsn, const IniSections &user,
                                   const IniSections &system, const IniSections &drivers)
{
    const QString name = dsn.toLower();
    // The user's file first; a section there hides the system's of the same name.
    const auto found = user.constFind(name);
    const Section *section = found != user.constEnd() ? &*found : nullptr;
    if (!section) {
        const auto inSystem = system.constFind(name);
        if (inSystem == system.constEnd())
            return std::nullopt;
        section = &*inSystem;
    }
    QString driver = section->value(QStringLiteral("driver"));
    if (!driver.contains(u'/')) // a driver's name in the drivers' file
        driver = drivers.value(driver.toLower()).value(QStringLiteral("driver"));
    const auto server = serverOfDriver(driver);
    if (!server)
        return std::nullopt;
    NativeDsn native;
    native.server = *server;
    if (*server == NativeDsn::Server::Mariadb)
        return mapSection(*section, kMariadbKeys, native);
    native.sslMode = QString::fromLatin1(kPostgresSslMode);
    auto mapped = mapSection(*section, kPostgresKeys, native);
    if (mapped && mapped->port.isEmpty())
        mapped->port = QString::fromLatin1(kPostgresPort);
    if (mapped && mapped->sslMode.isEmpty())
        mapped->sslMode = QString::fromLatin1(kPostgresSslMode);
    return mapped;
}

std::optional<NativeDsn> nativeDsnFromFiles(const QString &dsn)
{
    // A dialect chosen for every ODBC source is for the ODBC drivers: the DSN stays with them.
    if (qEnvironmentVariable("ORVANTA_ODBC_NATIVE") == QLatin1String("0") ||
        !qEnvironmentVariableIsEmpty("ORVANTA_SQL_DIALECT"))
        return std::nullopt;
    const OdbcIniFiles files = odbcIniFiles();
    return nativeDsn(dsn, readIni(files.user), readIni(files.system), readIni(files.drivers));
}

} // namespace orv::engine
