#pragma once

#include "columncursor.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <sql.h>
#include <string>
#include <vector>

namespace orv::engine::odbc {

// The texts of a handle's first diagnostic records.
QStringList diagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle);
// True when a diagnostic's SQLSTATE says the connection broke.
bool connectionFailure(SQLSMALLINT handleType, SQLHANDLE handle);
// The diagnostic records as one text, "ODBC error" where the driver gave none.
QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// How far a driver can be trusted to fetch into bound column arrays.
struct FetchPolicy
{
    // Values go into bound arrays (SQLBindCol); a value longer than its buffer is then read
    // in full with SQLGetData (the driver reads bound columns with it: SQL_GD_BOUND). Only
    // for servers that hold a column to its declared type: SQLite keeps a text in an
    // INTEGER column, which a binary integer buffer would turn into a number.
    bool bind = false;
    // Many rows per SQLFetch, and a value cut short in such a block read again after
    // SQLSetPos onto its row (SQL_GD_BLOCK). Without it a block is fetched only when no
    // value can be cut short, else one row at a time into the same buffers.
    bool readInBlock = false;
};

// The policy for the connection's driver, from what it says of itself.
FetchPolicy fetchPolicy(SQLHDBC dbc);

// A cursor over the rows of an executed statement, which it frees at the end; bound holds
// the texts of the statement's parameters, kept for as long as the statement may read them.
// Rows are fetched ahead on a thread of the cursor's own.
std::unique_ptr<ColumnCursor> makeCursor(SQLHSTMT stmt, std::vector<std::string> bound,
                                         FetchPolicy policy = {});

} // namespace orv::engine::odbc
