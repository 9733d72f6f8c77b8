#include "mailer.h"

#include "mailmodule.h"
#include "setformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace orv::cli {

MailSettings readMailSettings(QSettings &store, QString *error)
{
    MailSettings s;
    store.beginGroup(u"Mail"_s);
    s.server = store.value(u"Server"_s).toString().trimmed();
    s.port = store.value(u"Port"_s, 25).toInt();
    s.sender = store.value(u"Sender"_s).toString().trimmed();
    s.tls = store.value(u"TLS"_s, u"starttls"_s).toString().trimmed().toLower();
    s.user = store.value(u"User"_s).toString();
    const QString stored = store.value(u"Password2"_s).toString();
    const qint64 limitMb = store.value(u"AttachLimitMB"_s, 20).toLongLong();
    store.endGroup();
    s.attachLimit = limitMb * 1024 * 1024;
    if (!stored.isEmpty()) {
        const std::optional<QString> password = UnscramblePassword(stored);
        if (!password) {
            *error = u"The mail password in the settings cannot be read; set it again."_s;
            return s;
        }
        s.password = *password;
    }
    if (s.server.isEmpty())
        *error = u"No mail server is set (Server in the Mail section of the settings)."_s;
    else if (s.sender.isEmpty())
        *error = u"No sender is set (Sender in the Mail section of the settings)."_s;
    else if (s.tls != u"none"_s && s.tls != u"starttls"_s && s.tls != u"ssl"_s)
        *error = u"TLS in the Mail section must be none, starttls or ssl, not %1."_s.arg(s.tls);
    else if (s.port <= 0 || s.port > 65535)
        *error = u"Port in the Mail section is not a port number."_s;
    return s;
}

QStringList parseRecipients(const QString &text, QString *error)
{
    // One address: no blank, no angle bracket, no control character, one "@" with text on
    // both sides. Display names are not taken: nothing typed can reach the headers.
    static const QRegularExpression address(uR"(^[^\s<>@,;:"\\]+@[^\s<>@,;:"\\]+$)"_s);
    QStringList list;
    for (const QString &part : text.split(u',')) {
        const QString a = part.trimmed();
        if (a.isEmpty())
            continue;
        bool control = false;
        for (const QChar c : a)
            control = control || c.category() == QChar::Other_Control;
        if (control || !address.match(a).hasMatch()) {
            *error = u"Not a mail address: %1"_s.arg(QString(a).replace(u'\r', u' ').replace(u'\n', u' '));
            return {};
        }
        list.append(a);
    }
    if (list.isEmpty())
        *error = u"No mail address given."_s;
    return list;
}

namespace {

struct LoadedSender
{
    MailSender *sender = nullptr;
    QString error;
};

LoadedSender loadSender()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString name = QLatin1StringView(kMailModuleFile);
    QString path = QDir(appDir).filePath(name);
    if (!QFileInfo(path).isFile())
        path = QDir::cleanPath(appDir + u"/../lib/orvanta/"_s + name);
    const QString cannot = u"Mail cannot be sent: %1 (the runner's mail, through libcurl) "
                           u"cannot be loaded: "_s.arg(name);
    if (!QFileInfo(path).isFile())
        return {nullptr, cannot + u"it is neither beside the program nor in ../lib/orvanta/."_s};
    // Never closed: the sender is used until the process ends.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, cannot + QString::fromLocal8Bit(dlerror())};
    const auto entry = reinterpret_cast<MailModuleEntry>(dlsym(handle, kMailModuleEntry));
    MailSender *sender = entry ? entry(kMailModuleVersion) : nullptr;
    if (!sender) {
        dlclose(handle);
        return {nullptr, cannot + u"%1 was built for another version of the runner."_s.arg(path)};
    }
    return {sender, {}};
}

const LoadedSender &loadedSender()
{
    static const LoadedSender loaded = loadSender();
    return loaded;
}

} // namespace

bool mailAvailable(QString *error)
{
    *error = loadedSender().error;
    return loadedSender().sender != nullptr;
}

QString sendMail(const MailSettings &settings, const MailMessage &message)
{
    const LoadedSender &loaded = loadedSender();
    return loaded.sender ? loaded.sender->send(settings, message) : loaded.error;
}

} // namespace orv::cli
