/*
 * A background thread drains a libpq connection with PQgetResult, copies each row result's values
 * into a Batch, frees the result at once, and queues the batch under m_mutex. The queue holds at
 * most kBatchesAhead batches. take() hands back a spent batch for its buffers and waits on the
 * shared condition variable for the next ready one. The thread stops after it queues the first
 * result that carries no rows, as Batch::last, or when stop() sets m_stop and joins it; any
 * batches not yet taken then move to the caller.
 */
#include "pgresultreader.h"

#include "pgapi.h"

namespace orv::engine {
namespace {

// Rows per batch, and batches read ahead of the caller; a batch of long values ends at
// kBatchBytes (one value may take it past).
constexpr int kBatchRows = 1024;
constexpr size_t kBatchBytes = size_t(1) << 20;
// run() blocks before queueing a fifth batch, so memory is bounded by these ready batches, the one
// being filled and the spent ones kept for reuse.
constexpr size_t kBatchesAhead = 4;

// Copies the rows of a result (one, or a chunk from libpq 17 on) into the batch.
void copyRows(const PGresult *result, PgResultReader::Batch &batch)
{
    const int rows = pq::api().PQntuples(result);
    const int columns = pq::api().PQnfields(result);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (pq::api().PQgetisnull(result, r, c)) {
                // A null keeps its column's slot with offset at the current end and length -1, so
                // there is still one cell per column and offsets still ascend.
                batch.cells.push_back({batch.bytes.size(), -1});
                continue;
            }
            const int length = pq::api().PQgetlength(result, r, c);
            batch.cells.push_back({batch.bytes.size(), length});
            // PQgetvalue points into result, which run() clears straight after, so the bytes are
            // copied into the batch.
            batch.bytes.append(pq::api().PQgetvalue(result, r, c), size_t(length));
        }
    }
    // A chunked result adds all its rows at once, so a batch can pass kBatchRows by up to one
    // chunk.
    batch.rows += rows;
}

} // namespace

PgResultReader::PgResultReader(PGconn *conn) : m_conn(conn)
{
    // The thread starts reading the connection as soon as it is constructed.
    m_thread = std::thread([this] { run(); });
}

PgResultReader::~PgResultReader()
{
    std::deque<Batch> rest;
    stop(&rest);
    for (const Batch &batch : rest) {
        // Row values are copies in bytes, so the ending result is the only libpq memory a batch
        // still owns.
        if (batch.last)
            pq::api().PQclear(batch.last);
    }
}

void PgResultReader::run()
{
    Batch batch;
    for (;;) {
        bool end = false;
        // m_stop is checked only between results; a PQgetResult that is already waiting is not
        // interrupted.
        while (batch.rows < kBatchRows && batch.bytes.size() < kBatchBytes &&
               !m_stop.load(std::memory_order_relaxed)) {
            PGresult *r = pq::api().PQgetResult(m_conn);
            // A null from PQgetResult (no more results) counts as TUPLES_OK, so it ends the batch
            // like any rowless result and leaves last null.
            const int status = r ? int(pq::api().PQresultStatus(r)) : int(PGRES_TUPLES_OK);
            // Any status other than a single row or a chunk ends the reading; that result is kept
            // uncleared for the caller.
            if (status != PGRES_SINGLE_TUPLE && status != pq::kTuplesChunk) {
                batch.last = r;
                end = true;
                break;
            }
            copyRows(r, batch);
            pq::api().PQclear(r);
        }
        std::unique_lock lock(m_mutex);
        // This is the backpressure: the reader waits here until take() removes a batch, unless it
        // has been stopped.
        m_changed.wait(lock, [this] { return m_stop || m_ready.size() < kBatchesAhead; });
        // Stopped or not, what was read from the connection goes to the caller.
        if (batch.rows > 0 || batch.last)
            m_ready.push_back(std::move(batch));
        // Stopping sets m_finished so take() stops waiting, but m_ended stays false: the server
        // may still have results to send.
        m_finished = end || m_stop;
        m_ended = end;
        if (m_finished) {
            lock.unlock();
            m_changed.notify_all();
            return;
        }
        batch = {};
        // A spent batch is reused so its string and vector capacity need not be allocated again.
        if (!m_spent.empty()) {
            batch = std::move(m_spent.back());
            m_spent.pop_back();
        }
        lock.unlock();
        m_changed.notify_all();
        // The clears keep capacity and run after unlocking, so the lock is held only for the swap.
        batch.bytes.clear();
        batch.cells.clear();
        batch.rows = 0;
        batch.last = nullptr;
    }
}

PgResultReader::Batch PgResultReader::take(Batch spent)
{
    std::unique_lock lock(m_mutex);
    // At most two spent batches are kept; any other is destroyed when this call returns, which
    // frees its memory.
    if (m_spent.size() < 2)
        m_spent.push_back(std::move(spent));
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_finished; });
    // Finished with nothing queued: the empty Batch (0 rows, last null) tells the caller that
    // nothing more comes.
    if (m_ready.empty())
        return {};
    Batch batch = std::move(m_ready.front());
    m_ready.pop_front();
    lock.unlock();
    m_changed.notify_all(); // room for the next batch
    return batch;
}

bool PgResultReader::ended()
{
    const std::lock_guard lock(m_mutex);
    return m_ended;
}

void PgResultReader::stop(std::deque<Batch> *rest)
{
    // After the first join the thread is no longer joinable, so a second stop(), or the destructor
    // after stop(), only drains m_ready.
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            // m_stop is written under the mutex so that run()'s wait predicate cannot miss it
            // between checking and sleeping.
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // The thread has been joined, so m_ready can be read here without the lock.
    for (Batch &batch : m_ready)
        rest->push_back(std::move(batch));
    m_ready.clear();
}

} // namespace orv::engine
