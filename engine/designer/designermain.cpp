// orvanta-designer: makes and changes the reports of a report library. Without a window
// for now: --new adds a report made from one table; anything else prints the usage.
#include "newreportcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace orv::engine;

namespace {

const char kUsage[] =
    "Usage: orvanta-designer --new LIBRARY --report NAME --datasource SRC --table T\n"
    "                        [--fields A,B,...] [--group FIELD]\n"
    "                        [--total FIELD:sum|count|avg|min|max]... [--title TEXT]\n"
    "       orvanta-designer --help | --version\n"
    "\n"
    "Adds a report that lists table T of data source SRC (a SQLite file, taken from the\n"
    "library's folder when relative, a postgresql:// URI or an ODBC DSN) to LIBRARY,\n"
    "which is made when it does not exist. Exit status 0, or 2 with the reason.\n";

int usage(FILE *to, int status)
{
    std::fputs(kUsage, to);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-designer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));

    QCommandLineParser parser;
    const auto value = [&](const char *name) {
        QCommandLineOption option{QString::fromLatin1(name)};
        option.setValueName(QStringLiteral("value"));
        parser.addOption(option);
        return option;
    };
    const QCommandLineOption library = value("new"), report = value("report"),
                             source = value("datasource"), table = value("table"),
                             fields = value("fields"), group = value("group"),
                             total = value("total"), title = value("title");
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);

    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "orvanta-designer: %s\n", qPrintable(parser.errorText()));
        return usage(stderr, 2);
    }
    if (parser.isSet(help))
        return usage(stdout, 0);
    if (parser.isSet(version)) {
        std::printf("orvanta-designer %s\n", ORVANTA_VERSION);
        return 0;
    }
    // The designer's window is not part of this program yet.
    if (!parser.isSet(library) || !parser.positionalArguments().isEmpty())
        return usage(stderr, 2);
    for (const auto *required : {&report, &source, &table}) {
        if (parser.value(*required).trimmed().isEmpty()) {
            std::fprintf(stderr, "orvanta-designer: --new needs --%s\n",
                         qPrintable(required->names().first()));
            return usage(stderr, 2);
        }
    }

    NewReportRequest request;
    request.name = parser.value(report);
    request.dataSource = parser.value(source);
    request.table = parser.value(table);
    request.group = parser.value(group);
    request.title = parser.value(title);
    for (const QString &field : parser.value(fields).split(u',', Qt::SkipEmptyParts))
        request.fields << field.trimmed();
    for (const QString &entry : parser.values(total)) {
        const qsizetype colon = entry.lastIndexOf(u':');
        const auto kind = colon > 0 ? totalFromName(entry.mid(colon + 1)) : std::nullopt;
        if (!kind) {
            std::fprintf(stderr,
                         "orvanta-designer: --total %s: write FIELD:sum, count, avg, min or "
                         "max\n",
                         qPrintable(entry));
            return 2;
        }
        request.totals.append({entry.left(colon).trimmed(), *kind});
    }
    QTextStream out(stdout), err(stderr);
    return designer::addNewReport(parser.value(library), request, out, err);
}
