#include "messagefit.h"

#include <algorithm>

namespace orv::engine {
namespace {

// Paths are never shortened below this length: shorter, nobody could tell which it was.
constexpr qsizetype kShortestPath = 16;

QString render(const QString &pattern, const QStringList &paths)
{
    // By hand rather than QString::arg: a path may hold "%1" itself.
    QString out;
    out.reserve(pattern.size() + 64);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            const int n = pattern.at(i + 1).digitValue();
            if (n >= 1 && n <= paths.size()) {
                out += paths.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The path in at most length characters, its end (the file name) kept when it can be.
QString elide(const QString &path, qsizetype length)
{
    if (path.size() <= length)
        return path;
    static const QString dots = QStringLiteral("...");
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype tail = slash < 0 ? 0 : path.size() - slash;
    if (tail > 0 && tail + dots.size() + 1 <= length)
        return path.left(length - dots.size() - tail) + dots + path.right(tail);
    return dots + path.right(length - dots.size());
}

} // namespace

QString fitPaths(const QString &pattern, const QStringList &paths, int maxBytes)
{
    QStringList shown = paths;
    QString text = render(pattern, shown);
    for (;;) {
        const qsizetype excess = text.toUtf8().size() - maxBytes;
        if (excess <= 0)
            return text;
        qsizetype longest = -1;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown.at(i).size() > kShortestPath &&
                (longest < 0 || shown.at(i).size() > shown.at(longest).size()))
                longest = i;
        }
        if (longest < 0)
            return text;
        // Bytes beyond characters (UTF-8) make the first guess short; the loop goes on.
        const qsizetype length = std::max(kShortestPath, shown.at(longest).size() - excess);
        shown[longest] = elide(paths.at(longest), length);
        text = render(pattern, shown);
    }
}

} // namespace orv::engine
