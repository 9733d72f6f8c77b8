/*
 * Reads the --mail-body file and, for HTML, derives a plain-text alternative. readMailBody refuses
 * a file that cannot be opened, is over the limit or is not valid UTF-8. It then picks HTML or
 * text by the file's extension and calls htmlToText only for HTML.
 */
#include "mailbody.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace orv::cli {

QString htmlToText(const QString &html)
{
    // Built once and shared by later calls. The backreference makes a block end at its own closing
    // tag, so a whole style or script body goes before tags are stripped. Otherwise its text would
    // be left in the result.
    static const QRegularExpression hidden(uR"(<(style|script|head)\b.*?</\1\s*>)"_s,
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineEnd(uR"(<(br|/p|/tr|/h[1-6]|/div|/li|/table)\b[^>]*>)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellEnd(uR"(</t[dh]\s*>)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(uR"(<[^>]*>)"_s);
    static const QRegularExpression reference(uR"(&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-z]+);)"_s);
    QString text = html;
    text.remove(hidden);
    // Source line breaks carry no meaning in HTML. Making them spaces first means only the block
    // ends below start lines.
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    text.replace(lineEnd, u"\n"_s);
    text.replace(cellEnd, u"\t"_s);
    // Tags are stripped only after they have been turned into line ends and tabs, so every tag
    // left here just vanishes.
    text.remove(tag);
    QString out;
    qsizetype at = 0;
    // References are decoded last, after tags are gone, so a decoded "<" cannot be mistaken for a
    // tag. For example "&#38;" gives code 38, and "&#x26;" gives the same code read as hex.
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        char32_t code = 0;
        if (name.startsWith(u"#x"_s, Qt::CaseInsensitive))
            code = name.mid(2).toUInt(nullptr, 16);
        else if (name.startsWith(u'#'))
            code = name.mid(1).toUInt();
        else
            code = name == u"amp"_s    ? U'&'
                   : name == u"lt"_s   ? U'<'
                   : name == u"gt"_s   ? U'>'
                   : name == u"quot"_s ? U'"'
                   : name == u"apos"_s ? U'\''
                   : name == u"nbsp"_s ? U' '
                                       : 0;
        // An unknown name, zero, a value past the Unicode range or a surrogate is kept exactly as
        // written rather than dropped.
        if (code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
            out += QString::fromUcs4(&code, 1);
        else
            out += m.captured(0);
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    QStringList lines;
    for (const QString &line : out.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // An empty line is kept only after a non-empty one: leading blank lines go and runs of
        // them shrink to one. Trailing ones are removed next.
        if (!trimmed.isEmpty() || (!lines.isEmpty() && !lines.last().isEmpty()))
            lines << trimmed;
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u"\r\n"_s);
}

MailBody readMailBody(const QString &path, qint64 limit)
{
    MailBody body;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        body.error = u"The mail body %1 cannot be read: %2"_s.arg(path, file.errorString());
        return body;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > limit) {
        body.error = u"The mail body %1 is over the size limit of the mail."_s.arg(path);
        return body;
    }
    const QByteArray bytes = file.readAll();
    // Stateless decoding with hasError rejects any invalid byte sequence instead of replacing it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString content = utf8(bytes);
    if (utf8.hasError()) {
        body.error = u"The mail body %1 is not UTF-8 text."_s.arg(path);
        return body;
    }
    if (path.endsWith(u".html"_s, Qt::CaseInsensitive) ||
        path.endsWith(u".htm"_s, Qt::CaseInsensitive)) {
        body.html = content;
        body.text = htmlToText(content);
    } else {
        body.text = content;
    }
    return body;
}

} // namespace orv::cli
