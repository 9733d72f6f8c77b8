// liborvanta-mail.so: the runner's mail over SMTP through libcurl (mailmodule.h).
#include "mailaddress.h"
#include "mailmodule.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

struct CurlDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter
{
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};
struct ListDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Header lines are kept to 78 characters where they can be (RFC 5322 allows 998): a
// longer one is folded, a line break followed by a blank, which readers take as a blank.
constexpr qsizetype kHeaderLine = 78;

// A header value in RFC 2047 form when it is not plain ASCII: encoded words of 39 bytes of
// UTF-8 at most (never split inside a character), one per folded line, so that a line that
// holds one stays within 76 characters, "Subject: " included.
QByteArray headerText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && uchar(c) >= 0x20 && uchar(c) < 0x7F;
    if (ascii && utf8.size() < 900)
        return utf8;
    QByteArray out;
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype n = std::min<qsizetype>(39, utf8.size() - at);
        while (at + n < utf8.size() && (uchar(utf8.at(at + n)) & 0xC0) == 0x80)
            --n;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(at, n).toBase64() + "?=";
        at += n;
    }
    return out;
}

// "To: a@x.org, b@y.org": folded between addresses. The addresses are checked plain ones
// of at most 254 characters (mailaddress.h), so every line stays within the limit.
QByteArray addressHeader(const QByteArray &name, const QStringList &addresses)
{
    QByteArray out = name + ':';
    qsizetype line = out.size();
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        QByteArray address = addresses.at(i).toUtf8();
        if (i + 1 < addresses.size())
            address += ',';
        if (i > 0 && line + 1 + address.size() > kHeaderLine) {
            out += "\r\n";
            line = 0;
        }
        out += ' ' + address;
        line += 1 + address.size();
    }
    return out;
}

// The attachment's Content-Disposition. A plain ASCII name is quoted as it stands; any
// other (non-ASCII letters, control characters such as CR, quotes) is written in the form
// of RFC 2231: UTF-8, percent-encoded, in numbered sections, one per folded line, so that
// no byte of the name can end or add a header line.
QByteArray contentDisposition(const QString &fileName)
{
    const QByteArray utf8 = fileName.toUtf8();
    bool plain = utf8.size() <= 50;
    for (const char c : utf8)
        plain = plain && uchar(c) >= 0x20 && uchar(c) < 0x7F && c != '"' && c != '\\';
    if (plain)
        return "Content-Disposition: attachment; filename=\"" + utf8 + '"';
    // Unreserved characters (letters, digits, "-._~") are attribute characters as they are.
    const QByteArray encoded = utf8.toPercentEncoding();
    QByteArray out = "Content-Disposition: attachment";
    qsizetype at = 0;
    for (int section = 0; at < encoded.size(); ++section) {
        qsizetype n = std::min<qsizetype>(60, encoded.size() - at);
        // Never split a %XX triple.
        if (at + n < encoded.size()) {
            if (encoded.at(at + n - 1) == '%')
                n -= 1;
            else if (encoded.at(at + n - 2) == '%')
                n -= 2;
        }
        out += ";\r\n filename*" + QByteArray::number(section) + "*=";
        if (section == 0)
            out += "UTF-8''";
        out += encoded.mid(at, n);
        at += n;
    }
    return out;
}

// The header lines of the message: the library adds only what it needs for the MIME parts.
std::unique_ptr<curl_slist, ListDeleter> headerList(const MailSettings &settings,
                                                    const MailMessage &message)
{
    std::unique_ptr<curl_slist, ListDeleter> headers;
    const QList<QByteArray> headerLines = {
        "From: " + settings.sender.toUtf8(),
        addressHeader("To", message.to),
        "Subject: " + headerText(message.subject),
        "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
            settings.sender.section(u'@', 1).toUtf8() + '>',
        "MIME-Version: 1.0",
    };
    for (const QByteArray &line : headerLines)
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    return headers;
}

// The text of the message, then each attachment in base64 under its own encoded name.
std::unique_ptr<curl_mime, MimeDeleter> mimeBody(CURL *curl, const MailMessage &message)
{
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(curl));
    // A page goes with its text as the alternative, the text first (the reader shows the
    // last part it can).
    curl_mime *textParts = mime.get();
    curl_mime *alternative = nullptr;
    if (!message.htmlBody.isEmpty()) {
        alternative = curl_mime_init(curl);
        textParts = alternative;
    }
    curl_mimepart *text = curl_mime_addpart(textParts);
    const QByteArray body = message.body.toUtf8();
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    if (alternative) {
        curl_mimepart *html = curl_mime_addpart(alternative);
        const QByteArray page = message.htmlBody.toUtf8();
        curl_mime_data(html, page.constData(), size_t(page.size()));
        curl_mime_type(html, "text/html; charset=UTF-8");
        curl_mime_encoder(html, "quoted-printable");
        curl_mimepart *both = curl_mime_addpart(mime.get());
        curl_mime_subparts(both, alternative); // owned by the message from here on
        curl_mime_type(both, "multipart/alternative");
    }
    for (const QString &file : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        const QByteArray path = QFile::encodeName(file);
        curl_mime_filedata(part, path.constData());
        // The library would write the name raw in its own Content-Disposition.
        curl_mime_filename(part, nullptr);
        curl_mime_headers(
            part,
            curl_slist_append(nullptr, contentDisposition(QFileInfo(file).fileName()).constData()),
            1);
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    return mime;
}

QString sendOverSmtp(const MailSettings &settings, const MailMessage &message)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return u"The mail library could not be started."_s;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return u"The mail library could not be started."_s;

    // Checked when the settings are read; checked again here, where they become SMTP
    // commands and header lines.
    if (!isMailAddress(settings.sender))
        return u"The sender is not a mail address."_s;
    for (const QString &to : message.to) {
        if (!isMailAddress(to))
            return u"A recipient is not a mail address."_s;
    }

    const QByteArray url = (settings.tls == u"ssl"_s ? "smtps://" : "smtp://") +
                           settings.server.toUtf8() + ':' + QByteArray::number(settings.port);
    const QByteArray from = '<' + settings.sender.toUtf8() + '>';
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.constData());
    if (settings.tls == u"starttls"_s)
        curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = settings.user.toUtf8();
    QByteArray password = settings.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 600L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);

    std::unique_ptr<curl_slist, ListDeleter> recipients;
    QList<QByteArray> keep;
    for (const QString &to : message.to) {
        keep.append('<' + to.toUtf8() + '>');
        recipients.reset(curl_slist_append(recipients.release(), keep.constLast().constData()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());

    std::unique_ptr<curl_slist, ListDeleter> headers = headerList(settings, message);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    std::unique_ptr<curl_mime, MimeDeleter> mime = mimeBody(curl.get(), message);
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());

    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode result = curl_easy_perform(curl.get());
    std::memset(password.data(), 0, size_t(password.size()));
    if (result == CURLE_OK)
        return {};
    QString reason = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
    if (settings.password.size() >= 4)
        reason.replace(settings.password, u"***"_s);
    return u"The mail to %1 could not be sent through %2:%3: %4"_s.arg(
        message.to.join(u", "_s), settings.server, QString::number(settings.port), reason);
}

class SmtpSender final : public MailSender
{
public:
    QString send(const MailSettings &settings, const MailMessage &message) override
    {
        return sendOverSmtp(settings, message);
    }
};

} // namespace
} // namespace orv::cli

extern "C" __attribute__((visibility("default"))) orv::cli::MailSender *
orvantaMailModule(int version)
{
    static orv::cli::SmtpSender sender;
    return version == orv::cli::kMailModuleVersion ? &sender : nullptr;
}
static_assert(std::is_same_v<decltype(&orvantaMailModule), orv::cli::MailModuleEntry>);
