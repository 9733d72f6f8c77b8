#pragma once

// The ODBC driver manager, loaded on the first ODBC connection: a run that reads only SQLite
// files never loads it. It and the library loader it brings cost every start of the runner
// about a millisecond, a twentieth of a small export.
#include <QString>
#include <sql.h>
#include <sqlext.h>

namespace orv::engine::odbc {

// The functions the ODBC connection calls.
#define ORV_ODBC_FUNCTIONS(X)                                                                      \
    X(SQLAllocHandle)                                                                              \
    X(SQLBindCol)                                                                                  \
    X(SQLBindParameter)                                                                            \
    X(SQLColAttribute)                                                                             \
    X(SQLConnect)                                                                                  \
    X(SQLDescribeCol)                                                                              \
    X(SQLDisconnect)                                                                               \
    X(SQLExecDirect)                                                                               \
    X(SQLFetch)                                                                                    \
    X(SQLFreeHandle)                                                                               \
    X(SQLFreeStmt)                                                                                 \
    X(SQLGetConnectAttr)                                                                           \
    X(SQLGetData)                                                                                  \
    X(SQLGetDiagRec)                                                                               \
    X(SQLGetInfo)                                                                                  \
    X(SQLGetStmtAttr)                                                                              \
    X(SQLNumResultCols)                                                                            \
    X(SQLPrepare)                                                                                  \
    X(SQLSetConnectAttr)                                                                           \
    X(SQLSetEnvAttr)                                                                               \
    X(SQLSetPos)                                                                                   \
    X(SQLSetStmtAttr)                                                                              \
    X(SQLTables)

struct Api
{
#define ORV_ODBC_MEMBER(name) decltype(&::name) name = nullptr;
    ORV_ODBC_FUNCTIONS(ORV_ODBC_MEMBER)
#undef ORV_ODBC_MEMBER
};

// Loads the driver manager once; nullptr with *error set when it or one of its functions is
// missing.
const Api *load(QString *error);

// The functions, once load() has succeeded.
const Api &api();

} // namespace orv::engine::odbc
