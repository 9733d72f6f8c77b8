#pragma once

// The database servers of tests/engine/servers.sh, as a test that needs them checks for them.
#include <QByteArray>
#include <QTest>

// Skips the test function it stands in when `up` is false, or fails it when
// ORVANTA_REQUIRE_SERVERS=1 says the servers must be there. A macro, because QSKIP and QFAIL
// return from the function they stand in.
#define ORV_REQUIRE_SERVERS(up)                                                                    \
    do {                                                                                           \
        if (!(up)) {                                                                               \
            if (qgetenv("ORVANTA_REQUIRE_SERVERS") == "1")                                         \
                QFAIL("ORVANTA_REQUIRE_SERVERS=1 but the servers of servers.sh are not up");       \
            QSKIP("no servers: eval \"$(tests/engine/servers.sh start)\"");                        \
        }                                                                                          \
    } while (false)
