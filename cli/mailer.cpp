/*
 * Reads the Mail section of the settings, checks recipients, and sends through a mail module
 * loaded at run time. readMailSettings fills MailSettings and sets error to the first problem
 * found. loadedSender loads the module once per process and keeps either the sender or the reason
 * it failed. mailAvailable and sendMail both use that same cached result.
 */
#include "mailer.h"

#include "mailaddress.h"
#include "mailmodule.h"
#include "mailpassword.h"
#include "runnermodule.h"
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

namespace {

// An address or name for a message, its line ends made visible.
QString shownAddress(QString text)
{
    // Only CR and LF are replaced, so an echoed bad value stays on one line of the message.
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

// A host name or an address (IPv4, or IPv6 in brackets), which becomes part of the URL
// that the mail library opens: nothing else may follow it there.
bool isServerName(const QString &text)
{
    static const QRegularExpression host(uR"(^([A-Za-z0-9_.-]+|\[[0-9A-Fa-f:.]+\])$)"_s);
    return host.match(text).hasMatch();
}

} // namespace

MailSettings readMailSettings(QSettings &store, QString *error)
{
    MailSettings s;
    store.beginGroup(u"Mail"_s);
    s.server = store.value(u"Server"_s).toString().trimmed();
    // Defaults when a key is missing: port 25, starttls, and a 20 MB attachment limit, which
    // becomes 20 × 1024 × 1024 = 20971520 bytes below.
    s.port = store.value(u"Port"_s, 25).toInt();
    s.sender = store.value(u"Sender"_s).toString().trimmed();
    s.tls = store.value(u"TLS"_s, u"starttls"_s).toString().trimmed().toLower();
    s.user = store.value(u"User"_s).toString();
    const QString stored = store.value(u"Password2"_s).toString();
    const qint64 limitMb = store.value(u"AttachLimitMB"_s, 20).toLongLong();
    store.endGroup();
    s.attachLimit = limitMb * 1024 * 1024;
    // A password in the settings wins. The secret store is asked only when there is none and a
    // user is set.
    if (!stored.isEmpty()) {
        const std::optional<QString> password = unscramblePassword(stored);
        if (!password) {
            *error = u"The mail password in the settings cannot be read; set it again."_s;
            // Returning here skips the server and sender checks, so only the password problem is
            // reported.
            return s;
        }
        s.password = *password;
        // A file written before passwords were kept private (0644) becomes so now.
        QString ignored;
        makeSettingsPrivate(store.fileName(), &ignored);
    } else if (!s.user.isEmpty()) {
        QString why;
        // If the store gives no password and no reason, mail goes on without a password.
        if (const std::optional<QString> password = storedMailPassword(&why)) {
            s.password = *password;
        } else if (!why.isEmpty()) {
            *error = u"The mail password is not in the settings, and the secret store cannot "
                     u"give it (%1). For runs outside a desktop session (cron) store it with "
                     u"--set-mail-password --in-settings."_s.arg(why);
            return s;
        }
    }
    // Only the first failing check sets error, so each message names one setting.
    if (s.server.isEmpty())
        *error = u"No mail server is set (Server in the Mail section of the settings)."_s;
    else if (s.sender.isEmpty())
        *error = u"No sender is set (Sender in the Mail section of the settings)."_s;
    // The sender goes into the SMTP envelope and the headers as the recipients do.
    else if (!isMailAddress(s.sender))
        *error =
            u"Sender in the Mail section is not a mail address: %1"_s.arg(shownAddress(s.sender));
    else if (!isServerName(s.server))
        *error = u"Server in the Mail section is not a host name: %1"_s.arg(shownAddress(s.server));
    else if (s.tls != u"none"_s && s.tls != u"starttls"_s && s.tls != u"ssl"_s)
        *error = u"TLS in the Mail section must be none, starttls or ssl, not %1."_s.arg(s.tls);
    else if (s.port <= 0 || s.port > 65535)
        *error = u"Port in the Mail section is not a port number."_s;
    return s;
}

QStringList parseRecipients(const QString &text, QString *error)
{
    QStringList list;
    // Empty parts are skipped: "a@x, ,b@y" gives two addresses. One bad part discards the whole
    // list.
    for (const QString &part : text.split(u',')) {
        const QString a = part.trimmed();
        if (a.isEmpty())
            continue;
        if (!isMailAddress(a)) {
            *error = u"Not a mail address: %1"_s.arg(shownAddress(a));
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
    const QString name = QLatin1StringView(kMailModuleFile);
    const QString path = runnerModulePath(name);
    const QString cannot = u"Mail cannot be sent: %1 (the runner's mail, through libcurl) "
                           u"cannot be loaded: "_s.arg(name);
    if (path.isEmpty())
        return {nullptr, cannot + u"it is neither beside the program nor in ../lib/orvanta/."_s};
    // Never closed: the sender is used until the process ends.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, cannot + QString::fromLocal8Bit(dlerror())};
    // The entry receives the runner's module version and returns null when it does not match,
    // which is reported as a version mismatch.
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
    // A function-local static loads the module on first use only. A failure is cached too, so
    // later calls return the same error without trying again.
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
    // With no sender, the load error is returned in place of whatever the sender would answer.
    return loaded.sender ? loaded.sender->send(settings, message) : loaded.error;
}

} // namespace orv::cli
