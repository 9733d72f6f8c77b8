#include "commands.h"

#include <cstdio>

namespace orv::cli {

// Placeholder until the run engine lands; the run mode replaces this file.
int runSetCommand(const QStringList &arguments)
{
    Q_UNUSED(arguments);
    std::fputs("orvanta-run: running a set is not available yet.\n", stderr);
    return kExitCannotOpen;
}

QString runSetHelp()
{
    return QStringLiteral("  orvanta-run SET.ovs              run every item of the set (not available yet)\n");
}

} // namespace orv::cli
