// orvanta-run: a small dispatcher over the commands of commands.h.
#include "commands.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

QString usage()
{
    return QStringLiteral("Usage:\n") + orv::cli::runSetHelp() +
           QStringLiteral(
               "  orvanta-run --show FILE          print the set FILE (any version) as JSON\n"
               "  orvanta-run --convert IN OUT     write the set IN in the current format to OUT\n"
               "  orvanta-run --help               show this text\n"
               "Exit status: 0 success; 1 an item of the run failed; 2 the set could not be\n"
               "opened or written. Messages go to stderr.\n");
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-run"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);

    if (command == u"--help" || command == u"-h") {
        print(stdout, usage());
        return orv::cli::kExitOk;
    }
    if (command == u"--show") {
        if (args.size() != 2) {
            print(stderr, usage());
            return orv::cli::kExitCannotOpen;
        }
        return orv::cli::showSetCommand(args.at(1));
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
