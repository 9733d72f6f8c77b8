#pragma once

#include "querybuilder.h"

#include <QDate>
#include <QString>

#include <functional>

namespace orv::engine {

class Connection;

struct RunRequest
{
    char destination = 'T'; // 'T' text pages, 'C' delimited text
    QString outputFile;
    int beginPage = 0;
    int endPage = 0;
    QString title; // parameters already inserted
    QDate runDate;
    int linesPerPage = 60;
};

// Called every so many rows; returning false cancels the run.
using ProgressCallback = std::function<bool(qint64 rows)>;

struct RunResult
{
    bool ok = false;
    char code = 0; // 'C' cancelled, 'R' could not complete
    QString message;
    int pages = 0;
    qint64 rows = 0;
};

// Runs the query and streams its rows to the destination's writer: memory does not grow
// with the number of rows.
RunResult runQuery(Connection &connection, const QueryResult &query, const RunRequest &request,
                   const ProgressCallback &progress);

} // namespace orv::engine
