// Feeds arbitrary text to the report library reader. A library it refuses must say where
// (line and column); one it reads must hold only what the reader promises: named reports
// with a master table, unique names, formats that check and widths within the limit. The
// formats and headings it accepts are then used as a run uses them.
#include "layout/valueformat.h"
#include "library/reportlibrary.h"

#include <QSet>
#include <cstdio>
#include <cstdlib>

using namespace orv::engine;

namespace {

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail.left(500)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportLibrary library;
    const ReportLibrary::LoadResult loaded =
        library.loadFromText(text, QStringLiteral("fuzz.toml"));
    if (!loaded.ok) {
        if (!loaded.error.startsWith(QStringLiteral("Line ")) || !library.reports().isEmpty())
            fail("a refusal without its place", loaded.error);
        return 0;
    }
    if (!loaded.error.isEmpty())
        fail("an error on success", loaded.error);
    QSet<QString> names;
    for (const ReportDefinition &report : library.reports()) {
        if (report.name.isEmpty() || report.master.isEmpty())
            fail("a report without name or master", report.name);
        if (names.contains(report.name.toLower()))
            fail("a report twice", report.name);
        names.insert(report.name.toLower());
        if (!library.find(report.name.toUpper()))
            fail("a report not found by its name", report.name);
        if (report.linesPerPage < 10 || report.linesPerPage > 10000)
            fail("lines per page out of range", QString::number(report.linesPerPage));
        const QLocale locale = report.locale.isEmpty() ? QLocale::c() : QLocale(report.locale);
        for (const ColumnDefinition &column : report.columns) {
            if (column.field.isEmpty() || column.width < 0 || column.width > kMaxColumnWidth)
                fail("a column out of bounds", column.field);
            if (const auto why = ValueFormat::check(column.format))
                fail("a format the library took but that does not check", *why);
            (void)column.displayHeading();
            // A value of each kind through the format: its text stays within bounds.
            const ValueFormat format(column.format, column.emptyText, locale);
            const qsizetype bound = 4 * ValueFormat::kMaxLength + column.emptyText.size() + 400;
            for (const QString &shown :
                 {format.format(ValueType::Real, QString(), -1234567.891),
                  format.format(ValueType::Integer, QStringLiteral("-12345678901234567890"),
                                -1.2e19),
                  format.format(ValueType::Text, QStringLiteral("2024-03-05 14:30:00"), 0),
                  format.format(ValueType::Null, QString(), 0), format.formatNumber(1e300),
                  format.formatCount(-9223372036854775807LL)}) {
                if (shown.size() > bound)
                    fail("a formatted value out of bounds", shown);
            }
        }
        for (const JoinDefinition &join : report.joins) {
            if (join.alias.isEmpty() || join.alias.size() > 10 || join.alias.contains(u'.'))
                fail("a join alias out of bounds", join.alias);
        }
    }
    return 0;
}
