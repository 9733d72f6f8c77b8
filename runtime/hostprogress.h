#pragma once

/* What a program that loads the runtime may offer it besides the routine table: a counter
   of the rows a report has run through, for a program without windows (orvanta-run prints
   it on a terminal). The program hands it over through the runtime's setProgressCallback
   (ttrpt.h), looked up like checkRuntime, so that an older runtime without it still loads;
   a program that registers none (Orvanta itself, which shows a progress window) shows no
   count. Plain C, as the routine table. */

#ifdef __cplusplus
extern "C" {
#endif

/* rows: the rows fetched so far, or -1 once the report's run is over; elapsedMs: the time
   since the run began, in milliseconds. Called every so many rows, from the thread that
   runs the report. */
typedef void (*OrvRunProgress)(const char *report, long long rows, long long elapsedMs);

#ifdef __cplusplus
}
#endif
