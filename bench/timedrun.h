#pragma once

// The timed part of a benchmark's export through the runtime library: the report, already
// chosen, exports the first `rows` rows (its parameter Rows) to `out`.
#include "ttrpt.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace orv::bench {

// The seconds execRuntime took, or -1 (said on stderr) when the run failed. Ends the report.
inline double timedRun(int32_t h, long rows, char destination, const QString &out,
                       int32_t *pagesOut = nullptr)
{
    setUserParam(h, "Rows", QByteArray::number(qlonglong(rows)).constData());
    const char dest[2] = {destination, 0};
    setOutputDest(h, dest);
    setOutputFile(h, out.toUtf8().constData());
    char code[2] = {};
    char message[200] = {};
    int32_t pages = 0;
    QElapsedTimer timer;
    timer.start();
    const int32_t ok = execRuntime(h, -1, 0, code, &pages, message, 200);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    endReport(h);
    if (!ok) {
        std::fprintf(stderr, "run failed: %s %s\n", code, message);
        return -1;
    }
    if (pagesOut)
        *pagesOut = pages;
    return seconds;
}

} // namespace orv::bench
