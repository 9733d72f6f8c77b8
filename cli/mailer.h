#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace orv::cli {

// Where the runner's mail goes: the "Mail" section of the settings store.
//   Server, Port (25), Sender, TLS ("none", "starttls" or "ssl"; "starttls" when absent),
//   User, Password2 (scrambled as an item's password is in a set file; when absent and User
//   is set, the password comes from the session's secret store, mailpassword.h),
//   AttachLimitMB (20).
struct MailSettings
{
    QString server;
    int port = 25;
    QString sender;
    QString tls = QStringLiteral("starttls");
    QString user;
    QString password; // never logged or shown
    qint64 attachLimit = 20LL * 1024 * 1024;
};

// The settings, or why they cannot be used (no server, no sender, a sender or server that
// could add to an SMTP command or a header, a password that does not unscramble or a secret
// store that cannot give it, an unknown TLS mode).
MailSettings readMailSettings(QSettings &store, QString *error);

// "a@x.org, b@y.org" as a list of addresses. Anything that could change what is sent (line
// ends, angle brackets, blanks inside an address) is refused, with the reason in *error.
QStringList parseRecipients(const QString &text, QString *error);

struct MailMessage
{
    QStringList to;
    QString subject;
    QString body;            // plain text, UTF-8
    QString htmlBody;        // set: the message is this page with body as its alternative
    QStringList attachments; // files, attached under their own names
};

// Whether mail can be sent: liborvanta-mail.so (mailmodule.h) and libcurl load. When not,
// false with the reason in *error. Loads them on the first call.
bool mailAvailable(QString *error);

// Sends the message over SMTP (libcurl, in liborvanta-mail.so). Empty on success, else what
// went wrong; the password never appears in it.
QString sendMail(const MailSettings &settings, const MailMessage &message);

} // namespace orv::cli
