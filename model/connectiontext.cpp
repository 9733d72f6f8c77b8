#include "connectiontext.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace orv {

namespace {

// Where the URI that starts at `from` ends: at a blank or a quotation mark, as a URI stands in
// a message.
qsizetype uriEnd(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>')
            return i;
    }
    return text.size();
}

bool isPasswordSetting(const QString &pair)
{
    const QString key = QUrl::fromPercentEncoding(pair.section(u'=', 0, 0).toUtf8()).trimmed();
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0;
}

// One URI's text after "scheme://", without its passwords.
QString cleaned(QString rest)
{
    // The user information ends at the last "@" before the path: a password may hold an "@"
    // that nobody encoded, never a "/" (the parsers end the host part there).
    qsizetype authorityEnd = rest.indexOf(u'/');
    if (authorityEnd < 0)
        authorityEnd = rest.size();
    const qsizetype at = rest.lastIndexOf(u'@', authorityEnd - 1);
    if (at > 0) {
        const qsizetype colon = rest.indexOf(u':');
        if (colon >= 0 && colon < at)
            rest.remove(colon, at - colon);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question < 0)
        return rest;
    QStringList kept;
    for (const QString &pair : rest.mid(question + 1).split(u'&', Qt::SkipEmptyParts)) {
        if (!isPasswordSetting(pair))
            kept << pair;
    }
    rest.truncate(question);
    return kept.isEmpty() ? rest : rest + u'?' + kept.join(u'&');
}

const QRegularExpression &schemePattern()
{
    static const QRegularExpression kScheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    return kScheme;
}

} // namespace

QString withoutPasswords(const QString &text)
{
    QString result;
    qsizetype done = 0;
    auto it = schemePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() < done)
            continue; // inside the URI just cleaned
        const qsizetype start = match.capturedEnd();
        const qsizetype end = uriEnd(text, start);
        result += text.mid(done, start - done) + cleaned(text.mid(start, end - start));
        done = end;
    }
    return result + text.mid(done);
}

QString dataSourceWithoutPassword(const QString &dataSource)
{
    const QRegularExpressionMatch match =
        schemePattern().match(dataSource, 0, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return dataSource;
    return dataSource.left(match.capturedEnd()) + cleaned(dataSource.mid(match.capturedEnd()));
}

QString messageWithoutPasswords(QString message, const QString &dataSource)
{
    const QString source = dataSource.trimmed();
    if (!source.isEmpty())
        message.replace(source, dataSourceWithoutPassword(source));
    return withoutPasswords(message);
}

} // namespace orv
