// Feeds arbitrary output file names to the placeholder expander. A name it refuses must come
// back with a message and no name; a name it fills in must have exactly the folders its
// literal text has: what a placeholder inserts never adds a folder, never climbs out with
// "..", and holds no control character.
#include "outputname.h"

#include <QTimeZone>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &name, const QString &result)
{
    std::fprintf(stderr, "%s\nname:   %s\nresult: %s\n", what, qPrintable(name.left(300)),
                 qPrintable(result.left(300)));
    std::abort();
}

// The name with every placeholder's text taken out: what the result keeps of it.
QString literalText(const QString &name)
{
    QString literal;
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype open = name.indexOf(u'{', i);
        if (open < 0) {
            literal += name.mid(i);
            break;
        }
        literal += name.mid(i, open - i) + u'\x1';
        const qsizetype close = name.indexOf(u'}', open);
        if (close < 0)
            break;
        i = close + 1;
    }
    return literal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the moment (AM or PM, any day of 2026); the rest is the name.
    const QDateTime moment = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())
                                 .addSecs(qint64(data[0]) * 123457);
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    orv::OutputNameContext context;
    context.moment = moment;
    context.report = QStringLiteral("../Sales/\n..");
    // Parameters whose values try to add folders; a name starting with "x" is undeclared.
    context.parameter = [](const QString &parameter) -> std::optional<QString> {
        if (parameter.startsWith(u'x'))
            return std::nullopt;
        static const QStringList values = {QStringLiteral(".."),
                                           QStringLiteral("../../etc/passwd"),
                                           QStringLiteral("a\\b\tc"),
                                           QStringLiteral("."),
                                           QString(),
                                           QStringLiteral("West")};
        return values.at(parameter.size() % values.size());
    };
    const orv::OutputNameResult result = orv::expandOutputName(name, context);
    if (!result.ok()) {
        if (!result.name.isEmpty())
            fail("a refused name with a result", name, result.name);
        return 0;
    }
    if (!name.contains(u'{')) {
        if (result.name != name)
            fail("a name without placeholders changed", name, result.name);
        return 0;
    }
    // Each filled-in part lies between the literal parts: split both at the folders.
    const QString literal = literalText(name);
    if (result.name.count(u'/') != literal.count(u'/'))
        fail("a placeholder added a folder", name, result.name);
    const QStringList literalParts = literal.split(u'/');
    const QStringList resultParts = result.name.split(u'/');
    for (qsizetype i = 0; i < resultParts.size(); ++i) {
        const QString &part = resultParts.at(i);
        if ((part == QStringLiteral("..") || part == QStringLiteral(".")) &&
            literalParts.at(i) != part)
            fail("a placeholder made a . or .. folder", name, result.name);
        for (const QChar c : part) {
            if (c.category() == QChar::Other_Control && !literalParts.at(i).contains(c))
                fail("a placeholder inserted a control character", name, result.name);
        }
    }
    return 0;
}
