#pragma once

// libpq, PostgreSQL's client library, loaded on the first connection that names a
// postgresql:// URI: a run that reads only SQLite files or ODBC sources never loads it.
#include <QString>
#include <libpq-fe.h>

namespace orv::engine::pq {

// The functions the PostgreSQL connection calls.
#define ORV_PQ_FUNCTIONS(X)                                                                        \
    X(PQcancel)                                                                                    \
    X(PQclear)                                                                                     \
    X(PQconninfoFree)                                                                              \
    X(PQconninfoParse)                                                                             \
    X(PQconnectdbParams)                                                                           \
    X(PQdescribePrepared)                                                                          \
    X(PQerrorMessage)                                                                              \
    X(PQexec)                                                                                      \
    X(PQfinish)                                                                                    \
    X(PQfname)                                                                                     \
    X(PQfreeCancel)                                                                                \
    X(PQfreemem)                                                                                   \
    X(PQftype)                                                                                     \
    X(PQgetCancel)                                                                                 \
    X(PQgetResult)                                                                                 \
    X(PQgetisnull)                                                                                 \
    X(PQgetlength)                                                                                 \
    X(PQgetvalue)                                                                                  \
    X(PQnfields)                                                                                   \
    X(PQntuples)                                                                                   \
    X(PQprepare)                                                                                   \
    X(PQresultErrorField)                                                                          \
    X(PQresultErrorMessage)                                                                        \
    X(PQresultStatus)                                                                              \
    X(PQsendQueryParams)                                                                           \
    X(PQsetSingleRowMode)                                                                          \
    X(PQstatus)

struct Api
{
#define ORV_PQ_MEMBER(name) decltype(&::name) name = nullptr;
    ORV_PQ_FUNCTIONS(ORV_PQ_MEMBER)
#undef ORV_PQ_MEMBER
    // From libpq 17 on; nullptr before: rows then come one at a time.
    int (*PQsetChunkedRowsMode)(PGconn *conn, int chunkSize) = nullptr;
};

// What PQresultStatus gives for a chunk of rows (libpq 17 on; older headers lack the name).
constexpr int kTuplesChunk = 12;

// Loads libpq once; nullptr with *error set when it or one of its functions is missing.
const Api *load(QString *error);

// The functions, once load() has succeeded.
const Api &api();

} // namespace orv::engine::pq
