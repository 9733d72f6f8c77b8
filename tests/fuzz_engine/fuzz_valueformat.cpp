// Feeds arbitrary value formats and values to the column formats: the number, date and
// logical patterns of a library. The first line is the format, the second the value as a
// data source gives it; the first byte picks the locale. Whatever the format, checking it
// and showing a value stay within bounds of time and size (a format longer than its limit
// is refused); a format that checks shows every kind of value.
#include "layout/valueformat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

using namespace orv::engine;

namespace {

[[noreturn]] void fail(const char *what, const QString &pattern, const QString &shown)
{
    std::fprintf(stderr, "%s\nformat: %s\nshown:  %s\n", what, qPrintable(pattern.left(300)),
                 qPrintable(shown.left(300)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QLocale locales[] = {
        QLocale::c(), QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("en_US")),
        QLocale(QStringLiteral("fr_CH")), QLocale(QStringLiteral("ar_EG"))};
    const QLocale &locale = locales[data[0] % std::size(locales)];
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype newline = input.indexOf(u'\n');
    const QString pattern = newline < 0 ? input : input.left(newline);
    const QString text = newline < 0 ? QString() : input.mid(newline + 1);

    const std::optional<QString> why = ValueFormat::check(pattern);
    if (pattern.size() > ValueFormat::kMaxLength && !why)
        fail("a format over the limit checks", pattern, QString());
    if (why && why->isEmpty())
        fail("a refusal without a reason", pattern, QString());

    // The number: the value's text when it reads as one, else bytes of the input.
    bool isNumber = false;
    double number = text.trimmed().toDouble(&isNumber);
    if (!isNumber && size >= 9)
        std::memcpy(&number, data + 1, sizeof number);
    const ValueFormat format(pattern, QStringLiteral("-"), locale);
    // A value shows as its own text or in a form the format gives it: its numbers at most
    // a double's 309 digits with separators, its words a few per field letter.
    const qsizetype bound = 8 * ValueFormat::kMaxLength + 2 * text.size() + 800;
    for (const QString &shown :
         {format.format(ValueType::Text, text, number),
          format.format(ValueType::Real, text, number),
          format.format(ValueType::Integer, text, number),
          format.format(ValueType::Null, text, number), format.formatNumber(number),
          format.formatNumber(std::numeric_limits<double>::max()), format.formatNumber(-0.0),
          format.formatNumber(std::nan("")),
          format.formatCount(qint64(number > -9e18 && number < 9e18 ? number : 0))}) {
        if (shown.size() > bound)
            fail("a value shown out of bounds", pattern, shown);
    }
    return 0;
}
