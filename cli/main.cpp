// orvanta-run: a small dispatcher over the commands of commands.h.
#include "commands.h"
#include "paintscan.h"
#include "runnerapplication.h"
#include "schedule.h"

#include <cstdio>
#include <memory>

using orv::cli::print;

namespace {

QString usage()
{
    return QStringLiteral("Usage:\n") + orv::cli::runSetHelp() +
           QStringLiteral(
               "  orvanta-run --check SET.ovs      check every item without running it: the\n"
               "                                   library and the report, the data source,\n"
               "                                   every table and field, the filter as the run\n"
               "                                   combines it, the parameters and join aliases.\n"
               "                                   One line per item: \"ok\", \"ok, needs a\n"
               "                                   person: ...\" or \"ok, needs a printer: ...\"\n"
               "                                   (what a run without a window cannot do), or\n"
               "                                   the error code and message the run would\n"
               "                                   give. Nothing is written, logged or asked.\n"
               "                                   Exit status as for a run; \"needs\" lines\n"
               "                                   are not failures.\n"
               "  orvanta-run --show FILE          print the set FILE (any version) as JSON\n"
               "  orvanta-run --convert IN OUT     write the set IN in the current format to OUT\n"
               "  orvanta-run --schedule NAME SET.ovs --at WHEN [run options]\n"
               "                                   schedule the set for the systemd user unit\n"
               "                                   orvanta-schedule@NAME (WHEN: a calendar time\n"
               "                                   such as \"Mon..Fri 06:30\"); prints the\n"
               "                                   systemctl line that starts it\n"
               "  orvanta-run --scheduled NAME     run the set of the schedule NAME, as the unit\n"
               "                                   does\n"
               "  orvanta-run --version            print the version\n"
               "  orvanta-run --help               show this text\n"
               "Exit status: 0 success; 1 an item of the run failed; 2 the set could not be\n"
               "opened or written, or the runtime could not be loaded. Messages go to stderr.\n");
}

// PDF files, printing and the preview need a QGuiApplication; everything else needs only a
// QCoreApplication, which spares the font configuration a GUI application loads and throws
// away (most of a small export's time). Decided before any application exists, from the
// raw arguments: only a run of a set that may paint gets the GUI one.
bool needsGuiApplication(int argc, char *argv[])
{
    // A scheduled run is a run of the set its schedule names.
    if (argc == 3 && qstrcmp(argv[1], "--scheduled") == 0) {
        QString error;
        const auto schedule = orv::cli::readSchedule(QString::fromLocal8Bit(argv[2]), &error);
        return schedule && orv::cli::setMayPaint(schedule->set);
    }
    // --check looks up the printers as the run would, which needs the same application.
    if (argc == 3 && qstrcmp(argv[1], "--check") == 0)
        return orv::cli::setMayPaint(QString::fromLocal8Bit(argv[2]));
    // A run: its set is the first argument that is neither an option of a run nor such an
    // option's value (as runSetCommand reads them). The other commands need no GUI.
    const auto runOption = [](const char *argument) {
        for (const char *option : {"--json", "--mail-to", "--mail-on", "--mail-body", "--retry",
                                   "--retry-wait", "--only-failed"})
            if (qstrcmp(argument, option) == 0)
                return true;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        if (runOption(argv[i]))
            ++i;
        else if (argv[i][0] == '-')
            return false;
        else
            return orv::cli::setMayPaint(QString::fromLocal8Bit(argv[i]));
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool gui = needsGuiApplication(argc, argv);
    // Run from cron there is no display: the offscreen platform serves unless the caller
    // chose one.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Cron gives no XDG_RUNTIME_DIR; Qt then uses a folder of its own and says so on stderr
    // while the application starts, a line that would reach the job's mail on every run.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (!message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
                previous(type, context, message);
        });
    const std::unique_ptr<QCoreApplication> app = orv::cli::makeApplication(argc, argv, gui);
    qInstallMessageHandler(previous);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-run"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);

    if (command == u"--help" || command == u"-h") {
        print(stdout, usage());
        return orv::cli::kExitOk;
    }
    if (command == u"--version" && args.size() == 1) {
        print(stdout, QStringLiteral("orvanta-run " ORVANTA_VERSION "\n"));
        return orv::cli::kExitOk;
    }
    if (command == u"--schedule")
        return orv::cli::scheduleCommand(args.mid(1));
    if (command == u"--scheduled") {
        if (args.size() != 2) {
            print(stderr, usage());
            return orv::cli::kExitCannotOpen;
        }
        return orv::cli::scheduledRunCommand(args.at(1));
    }
    if (command == u"--show") {
        if (args.size() != 2) {
            print(stderr, usage());
            return orv::cli::kExitCannotOpen;
        }
        return orv::cli::showSetCommand(args.at(1));
    }
    if (command == u"--check") {
        if (args.size() != 2) {
            print(stderr, usage());
            return orv::cli::kExitCannotOpen;
        }
        return orv::cli::checkSetCommand(args.at(1));
    }
    if (command == u"--set-mail-password" &&
        (args.size() == 1 || (args.size() == 2 && args.at(1) == u"--in-settings"))) {
#ifdef ORVANTA_HAVE_MAIL
        return orv::cli::setMailPasswordCommand(args.size() == 2);
#else
        print(stderr, QStringLiteral("orvanta-run: this build cannot send mail (built without "
                                     "libcurl).\n"));
        return orv::cli::kExitCannotOpen;
#endif
    }
    if (command == u"--convert") {
        if (args.size() != 3) {
            print(stderr, usage());
            return orv::cli::kExitCannotOpen;
        }
        return orv::cli::convertSetCommand(args.at(1), args.at(2));
    }
    if (args.isEmpty()) {
        print(stderr, usage());
        return orv::cli::kExitCannotOpen;
    }
    return orv::cli::runSetCommand(args);
}
