// orvanta-designer: makes and changes the reports of a report library. Without --new it
// opens the runtime's designer window (libttrpt.so, found as the program finds it); --new
// adds a report made from one table without a window.
#include "loadedruntime.h"
#include "newreportcommand.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

using namespace orv::engine;

namespace {

// The text printed for --help (to stdout, status 0) and after any command-line fault (to stderr,
// status 2).
const char kUsage[] =
    "Usage: orvanta-designer [LIBRARY [REPORT]]\n"
    "       orvanta-designer --new LIBRARY --report NAME --datasource SRC --table T\n"
    "                        [--fields A,B,...] [--group FIELD]\n"
    "                        [--total FIELD:sum|count|avg|min|max]... [--title TEXT]\n"
    "       orvanta-designer --help | --version\n"
    "\n"
    "Adds a report that lists table T of data source SRC (a SQLite file, taken from the\n"
    "library's folder when relative, a postgresql:// URI or an ODBC DSN) to LIBRARY,\n"
    "which is made when it does not exist.\n"
    "\n"
    "Without --new, opens the report designer on LIBRARY (none: a new library) at\n"
    "REPORT (none: its first report) and waits until its window closes.\n"
    "Exit status 0, or 2 with the reason.\n";

// Writes the usage text to the given stream and hands back status, so that a caller can end with
// return usage(...).
int usage(FILE *to, int status)
{
    std::fputs(kUsage, to);
    return status;
}

// The command line asks for the window: no --new, --help or --version.
bool wantsWindow(int argc, char *argv[])
{
    // Every argument after the program's name is scanned, so an option anywhere on the line (for
    // example "LIB --help") turns the window off.
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"--new", "--help", "-h", "--version"}) {
            const size_t length = std::strlen(option);
            // An option counts only when it is matched whole or followed by '=': "--newer" does
            // not count, "--new=lib.toml" does.
            if (std::strncmp(argv[i], option, length) == 0 &&
                (argv[i][length] == 0 || argv[i][length] == '='))
                return false;
        }
    }
    return true;
}

int designInWindow(int argc, char *argv[])
{
    // QApplication ends the process when it finds no display: say why first.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("orvanta-designer: the designer needs a display (DISPLAY or WAYLAND_DISPLAY "
                   "is not set); --new works without one\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-designer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QCommandLineParser parser;
    // No options are declared on this parser, so any option given with the window's form is an
    // unknown option and fails here.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "orvanta-designer: %s\n", qPrintable(parser.errorText()));
        return usage(stderr, 2);
    }
    const QStringList given = parser.positionalArguments();
    // LIBRARY and REPORT at most; a missing one comes back empty from value() below, which means a
    // new library or its first report.
    if (given.size() > 2)
        return usage(stderr, 2);
    orv::LoadedRuntime runtime;
    if (!runtime.load()) {
        std::fprintf(stderr, "orvanta-designer: %s\n", qPrintable(runtime.errorString()));
        return 2;
    }
    QString error;
    if (!runtime.designReport(given.value(0), given.value(1), {}, &error)) {
        std::fprintf(stderr, "orvanta-designer: the designer could not open: %s\n",
                     qPrintable(error));
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The mode is chosen before any application object exists, because a QApplication needs a
    // display while --new must work without one.
    if (wantsWindow(argc, argv))
        return designInWindow(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-designer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));

    QCommandLineParser parser;
    // Every option made here takes a value, so "--new LIBRARY" reads LIBRARY as the option's value
    // and not as a positional argument.
    const auto value = [&](const char *name) {
        QCommandLineOption option{QString::fromLatin1(name)};
        option.setValueName(QStringLiteral("value"));
        parser.addOption(option);
        return option;
    };
    // --new itself carries the library's path.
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
    // --new is required here, and positional arguments are not allowed with it: "--new lib.toml
    // extra" ends with the usage text.
    if (!parser.isSet(library) || !parser.positionalArguments().isEmpty())
        return usage(stderr, 2);
    for (const auto *required : {&report, &source, &table}) {
        // A value of only spaces counts as missing, just like an absent option.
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
    // Empty pieces between commas are dropped: "a,,b" gives a and b. Each piece that is kept is
    // trimmed.
    for (const QString &field : parser.value(fields).split(u',', Qt::SkipEmptyParts))
        request.fields << field.trimmed();
    // --total may be given more than once; values() returns every occurrence in order.
    for (const QString &entry : parser.values(total)) {
        // The last colon splits the entry, so "x:y:sum" gives field "x:y" and kind sum. colon > 0
        // rejects both ":sum", which has no field, and an entry with no colon at all (-1).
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
    // The exit status is the one addNewReport returns.
    return designer::addNewReport(parser.value(library), request, out, err);
}
