#pragma once

// A statement's rows read from a PostgreSQL connection on a thread of their own, a batch at
// a time, a few batches ahead of the caller.
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <libpq-fe.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::engine {

// In single-row mode each row is a result of its own, and libpq's work for it (reading the
// socket, making the result, freeing it) would fall on the thread that formats and writes
// the rows. The reader calls PQgetResult in a loop, copies each row's values into a batch
// and frees the result at once, on the thread that made it; the batches go to the caller
// through a bounded queue, so memory stays flat at any size of result. The first result
// that holds no rows (the statement's end, or a failure) ends the reading: it is handed
// over after the rows, and what follows it is the caller's to read. The connection is the
// reader's from construction until stop(): the caller must not touch it in between.
class PgResultReader final
{
public:
    struct Cell
    {
        size_t offset = 0;
        qint64 length = -1; // -1: null
    };
    struct Batch
    {
        std::string bytes;       // the values back to back
        std::vector<Cell> cells; // row by row, column by column
        int rows = 0;
        // The result that ended the rows, to be read after them; the caller's to free.
        PGresult *last = nullptr;
    };

    explicit PgResultReader(PGconn *conn);
    // Stops as stop() does and frees what the caller has not taken.
    ~PgResultReader();
    Q_DISABLE_COPY_MOVE(PgResultReader)

    // The next batch in the server's order; without rows or last once the reader has
    // handed over everything, or was stopped. spent: the previous batch, done with, whose
    // room the reader uses again.
    Batch take(Batch spent);

    // True once the reader has read the result that ends the rows: the server sends no more.
    bool ended();

    // Stops the thread and waits for it; the batches the caller has not taken are appended
    // to *rest in order. The connection is the caller's again.
    void stop(std::deque<Batch> *rest);

private:
    void run();

    PGconn *m_conn;
    std::thread m_thread;
    std::atomic<bool> m_stop = false; // set under m_mutex, read without it between results
    std::mutex m_mutex;               // guards what follows
    std::condition_variable m_changed;
    std::deque<Batch> m_ready;
    std::vector<Batch> m_spent; // room to use again
    bool m_finished = false;    // the thread hands over nothing more
    bool m_ended = false;       // ... because it read the result that ends the rows
};

} // namespace orv::engine
