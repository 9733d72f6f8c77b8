// The cursor over an ODBC statement's rows, the driver's diagnostics and what the driver's
// fetching can be trusted with.
#include "odbccursor.h"

#include "odbcapi.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbertext.h>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <thread>
#include <vector>

namespace orv::engine::odbc {

QStringList diagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList parts;
    for (SQLSMALLINT i = 1; i <= 5; ++i) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = odbc::api().SQLGetDiagRec(handleType, handle, i, state, &native, text,
                                                       SQLSMALLINT(sizeof text), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        parts << QString::fromUtf8(reinterpret_cast<const char *>(text)).trimmed();
    }
    return parts;
}

// True when a diagnostic's SQLSTATE says the connection broke: class 08 (a connection
// exception), or 57P01-57P03, PostgreSQL's server shutting down or ending the session. A
// driver may put the server's own record first and its "connection lost" after it.
bool connectionFailure(SQLSMALLINT handleType, SQLHANDLE handle)
{
    for (SQLSMALLINT record = 1; record <= 16; ++record) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(odbc::api().SQLGetDiagRec(handleType, handle, record, state, &native,
                                                     nullptr, 0, &length)))
            return false;
        const QByteArray code(reinterpret_cast<const char *>(state), 5);
        if (code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03")
            return true;
    }
    return false;
}

QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    const QStringList parts = diagnosticRecords(handleType, handle);
    return parts.isEmpty() ? QStringLiteral("ODBC error") : parts.join(u"; ");
}

FetchPolicy fetchPolicy(SQLHDBC dbc)
{
    FetchPolicy policy;
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            odbc::api().SQLGetInfo(dbc, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length)))
        return policy;
    const QString dbmsName = QString::fromUtf8(reinterpret_cast<const char *>(name));
    const bool postgres = dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
    const bool mariadb = dbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ||
                         dbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive);
    SQLUINTEGER extensions = 0;
    if (!SQL_SUCCEEDED(odbc::api().SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &extensions,
                                              SQLSMALLINT(sizeof extensions), nullptr)))
        return policy;
    policy.bind = (postgres || mariadb) && (extensions & SQL_GD_BOUND);
    // The MariaDB driver says it can, but after SQLSetPos it reads the row before the one
    // asked for, and the next SQLFetch skips rows.
    policy.readInBlock = policy.bind && postgres && (extensions & SQL_GD_BLOCK);
    return policy;
}

namespace {

// What a column of the SQL type holds; *binary: bytes.
DeclaredType declaredOf(SQLSMALLINT dataType, bool *binary)
{
    switch (dataType) {
    case SQL_BIT:
        return DeclaredType::Logical;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return DeclaredType::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return DeclaredType::Real;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return DeclaredType::Date;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return DeclaredType::DateTime;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return DeclaredType::Text;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        *binary = true;
        return DeclaredType::Unknown;
    default:
        return DeclaredType::Unknown;
    }
}

class OdbcCursor final : public ColumnCursor
{
public:
    OdbcCursor(SQLHSTMT stmt, std::vector<std::string> bound, FetchPolicy policy = {})
        : m_stmt(stmt), m_bound(std::move(bound))
    {
        SQLSMALLINT count = 0;
        odbc::api().SQLNumResultCols(m_stmt, &count);
        m_columns.resize(size_t(count));
        std::vector<CursorColumn> described;
        for (SQLSMALLINT c = 0; c < count; ++c) {
            SQLCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            odbc::api().SQLDescribeCol(m_stmt, SQLUSMALLINT(c + 1), name, SQLSMALLINT(sizeof name),
                                       &nameLength, &dataType, &size, &digits, &nullable);
            bool binary = false;
            const DeclaredType declared = declaredOf(dataType, &binary);
            described.push_back(cursorColumn(
                QString::fromUtf8(reinterpret_cast<const char *>(name)), declared, binary));
            described.back().neverNull = nullable == SQL_NO_NULLS;
            Column &col = m_columns[size_t(c)];
            col.kind = described.back().kind;
            col.sqlType = dataType;
            col.size = size;
        }
        setColumns(std::move(described));
        if (policy.bind)
            bindColumns(policy);
    }
    ~OdbcCursor() override
    {
        if (m_producer.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
            m_producer.join();
        }
        odbc::api().SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    Q_DISABLE_COPY_MOVE(OdbcCursor)

    bool next() override
    {
        if (m_done)
            return false;
        if (!m_producer.joinable())
            m_producer = std::thread([this] { produce(); });
        if (m_row + 1 < m_current.rows) {
            ++m_row;
            return true;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_finished; });
        if (m_ready.empty()) {
            m_done = true;
            m_error = m_producerError;
            m_lost = m_producerLost;
            return false;
        }
        m_current = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all(); // room for the next batch
        m_row = 0;
        return true;
    }
    QString error() const override { return m_error; }
    bool connectionLost() const override { return m_lost; }
    ValueType type(int column) override
    {
        return cell(column).length < 0 ? ValueType::Null : m_columns[size_t(column)].kind;
    }
    std::string_view text(int column) override
    {
        const Cell &c = cell(column);
        if (c.length < 0)
            return {};
        const char *value = m_current.bytes.data() + c.offset;
        switch (binaryType(column)) {
        case SQL_C_SBIGINT: {
            char text[24];
            const auto end = std::to_chars(text, text + sizeof text, binary<SQLBIGINT>(value));
            return textOf(column).assign(text, end.ptr);
        }
        case SQL_C_DOUBLE:
            data::realText(binary<SQLDOUBLE>(value), textOf(column));
            return textOf(column);
        default:
            return {value, size_t(c.length)};
        }
    }
    double number(int column) override
    {
        const Cell &c = cell(column);
        if (c.length >= 0) {
            const char *value = m_current.bytes.data() + c.offset;
            switch (binaryType(column)) {
            case SQL_C_SBIGINT:
                return double(binary<SQLBIGINT>(value));
            case SQL_C_DOUBLE:
                return binary<SQLDOUBLE>(value);
            default:
                break;
            }
        }
        return numberOfText(text(column));
    }

private:
    struct Column
    {
        ValueType kind = ValueType::Text;
        SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE;
        SQLULEN size = 0; // as SQLDescribeCol tells: characters for texts, 0 = unknown
        // When bound: the C type, the bytes of one value, and the values of a rowset.
        SQLSMALLINT cType = SQL_C_CHAR;
        size_t width = 0;
        std::vector<char> values;
        std::vector<SQLLEN> indicators;
    };
    struct Cell
    {
        size_t offset = 0;
        qint64 length = -1; // -1: null
    };
    // Rows fetched ahead: their values back to back, and where each one lies.
    struct Batch
    {
        std::string bytes;
        std::vector<Cell> cells; // row by row, column by column
        size_t rows = 0;
    };

    // Rows are fetched on a thread of their own, a batch at a time, while the caller writes
    // the rows before them: fetching and writing in turn left the server idle while we
    // wrote, and us idle while it produced.
    static constexpr size_t kBatchRows = 1024;
    static constexpr size_t kBatchesAhead = 4;

    // The C type of a column whose values the batches hold in binary; SQL_C_CHAR when they
    // hold its text. Numbers are turned into text by the caller's thread: the producer's
    // time is the export's, as it waits for the server in between.
    SQLSMALLINT binaryType(int column) const
    {
        return m_rowset ? m_columns[size_t(column)].cType : SQLSMALLINT(SQL_C_CHAR);
    }
    template <typename T> static T binary(const char *bytes)
    {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    const Cell &cell(int column) const
    {
        return m_current.cells[m_row * m_columns.size() + size_t(column)];
    }

    // Binds every column to an array, or none (then each value is read with SQLGetData).
    // Long values (LOBs, no size known) stay with SQLGetData, which some drivers do not
    // allow beside block fetches: a result that holds one is read a row at a time.
    void bindColumns(const FetchPolicy &policy)
    {
        if (m_columns.empty())
            return;
        bool canBeCut = false;
        if (!chooseBindTypes(canBeCut))
            return;
        const SQLULEN rows = sizeBindings(policy.readInBlock || !canBeCut);
        if (bindArrays(rows))
            m_rowset = size_t(rows);
    }

    // The C type each column is bound as; false, at the first column that holds long values,
    // when none may be bound. canBeCut: some value is bound as text, which a buffer may cut.
    bool chooseBindTypes(bool &canBeCut)
    {
        constexpr SQLULEN kLongest = 1 << 20; // characters; longer is a LOB
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Column &col = m_columns[c];
            if (col.kind == ValueType::Blob || col.size == 0 || col.size > kLongest)
                return false;
            SQLLEN isUnsigned = SQL_FALSE;
            switch (col.sqlType) {
            case SQL_BIGINT:
                odbc::api().SQLColAttribute(m_stmt, SQLUSMALLINT(c + 1), SQL_DESC_UNSIGNED, nullptr,
                                            0, nullptr, &isUnsigned);
                [[fallthrough]];
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
                col.cType = isUnsigned == SQL_TRUE ? SQL_C_CHAR : SQL_C_SBIGINT;
                break;
            // Not SQL_REAL: a driver may widen the single-precision value (1.1 becomes
            // 1.10000002384186) where its text has the digits the server meant.
            case SQL_FLOAT:
            case SQL_DOUBLE:
                col.cType = SQL_C_DOUBLE;
                break;
            default: // texts, dates and times, decimals: the server's text, as before
                col.cType = SQL_C_CHAR;
            }
            canBeCut = canBeCut || col.cType == SQL_C_CHAR;
        }
        return true;
    }

    // Sets the bytes of each column's value; returns the rows of a block (1 when the rows
    // are read one at a time).
    SQLULEN sizeBindings(bool block)
    {
        // Bytes for a text value; longer ones are read again in full, so this only needs to
        // hold the usual values. A block keeps them small: it holds up to 1000 rows.
        constexpr size_t kTextBytesInBlock = 1024;
        constexpr size_t kTextBytesInRow = 16384;
        constexpr size_t kBlockBytes = size_t(4) << 20;
        size_t rowBytes = 0;
        for (Column &col : m_columns) {
            if (col.cType == SQL_C_CHAR)
                col.width = std::min<size_t>(size_t(col.size) * 4, // UTF-8
                                             block ? kTextBytesInBlock : kTextBytesInRow) +
                            1;
            else
                col.width = 8; // SQLBIGINT, SQLDOUBLE
            rowBytes += col.width + sizeof(SQLLEN);
        }
        // Rows per block: a divisor of the powers of ten that drivers fetch from the server
        // at a time (100, 10000): a block that straddles two of them costs a round trip of
        // its own to the server for its last rows.
        SQLULEN rows = 1;
        if (block) {
            for (const SQLULEN divisor : {1000, 500, 200, 100, 50, 20, 10, 5, 2}) {
                if (divisor * rowBytes <= kBlockBytes) {
                    rows = divisor;
                    break;
                }
            }
        }
        return rows;
    }

    // Binds the columns to arrays of `rows` values; false, every binding undone, when the
    // driver refused any of it.
    bool bindArrays(SQLULEN rows)
    {
        // A driver may settle on another number of rows (and say so with a warning): then
        // its rows would not fit the arrays.
        SQLULEN granted = 0;
        if (!SQL_SUCCEEDED(
                odbc::api().SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE,
                                           reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
            !SQL_SUCCEEDED(odbc::api().SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                                      reinterpret_cast<SQLPOINTER>(rows), 0)) ||
            !SQL_SUCCEEDED(odbc::api().SQLGetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0,
                                                      nullptr)) ||
            granted != rows) {
            unbind();
            return false;
        }
        m_status.assign(rows, SQL_ROW_SUCCESS);
        bool ok = SQL_SUCCEEDED(odbc::api().SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR,
                                                           &m_fetched, 0)) &&
                  SQL_SUCCEEDED(odbc::api().SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR,
                                                           m_status.data(), 0));
        for (size_t c = 0; ok && c < m_columns.size(); ++c) {
            Column &col = m_columns[c];
            col.values.resize(rows * col.width);
            col.indicators.resize(rows);
            ok = SQL_SUCCEEDED(odbc::api().SQLBindCol(m_stmt, SQLUSMALLINT(c + 1), col.cType,
                                                      col.values.data(), SQLLEN(col.width),
                                                      col.indicators.data()));
        }
        if (!ok)
            unbind();
        return ok;
    }

    void unbind()
    {
        odbc::api().SQLFreeStmt(m_stmt, SQL_UNBIND);
        odbc::api().SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1),
                                   0);
        odbc::api().SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        odbc::api().SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        for (Column &col : m_columns) {
            col.values = {};
            col.indicators = {};
        }
        m_status = {};
    }

    void produce()
    {
        QString error;
        bool lost = false;
        bool end = false;
        while (!end) {
            Batch batch;
            batch.cells.reserve(kBatchRows * m_columns.size());
            while (batch.rows < kBatchRows) {
                const SQLRETURN rc = odbc::api().SQLFetch(m_stmt);
                if (rc == SQL_NO_DATA) {
                    end = true;
                    break;
                }
                bool ok = SQL_SUCCEEDED(rc);
                if (ok && m_rowset) {
                    ok = takeRowset(batch);
                } else {
                    for (size_t c = 0; ok && c < m_columns.size(); ++c)
                        ok = fetchColumn(c, batch);
                    if (ok)
                        ++batch.rows;
                }
                if (!ok) {
                    error = diagnostics(SQL_HANDLE_STMT, m_stmt);
                    lost = connectionFailure(SQL_HANDLE_STMT, m_stmt);
                    end = true;
                    break; // a row cut short is not counted
                }
            }
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_ready.size() < kBatchesAhead; });
            if (m_stop)
                return;
            if (batch.rows)
                m_ready.push_back(std::move(batch));
            if (end) {
                m_finished = true;
                m_producerError = error;
                m_producerLost = lost;
            }
            lock.unlock();
            m_changed.notify_all();
        }
    }

    // The rows of the rowset that SQLFetch put into the bound arrays.
    bool takeRowset(Batch &batch)
    {
        for (SQLULEN r = 0; r < m_fetched; ++r) {
            if (m_status[r] == SQL_ROW_ERROR)
                return false;
            if (m_status[r] == SQL_ROW_NOROW)
                continue;
            for (size_t c = 0; c < m_columns.size(); ++c) {
                if (!takeValue(c, size_t(r), batch))
                    return false;
            }
            ++batch.rows;
        }
        return true;
    }

    bool takeValue(size_t c, size_t r, Batch &batch)
    {
        const Column &col = m_columns[c];
        const SQLLEN indicator = col.indicators[r];
        if (indicator == SQL_NULL_DATA) {
            batch.cells.push_back({batch.bytes.size(), -1});
            return true;
        }
        const char *value = col.values.data() + r * col.width;
        if (col.cType != SQL_C_CHAR) { // binary, text() makes it text
            batch.cells.push_back({batch.bytes.size(), qint64(col.width)});
            batch.bytes.append(value, col.width);
            return true;
        }
        // Cut short (the terminating zero takes a byte): read it whole. Some drivers leave
        // a cut value without its zero, so only the indicator tells the length.
        if (indicator == SQL_NO_TOTAL || size_t(indicator) >= col.width) {
            if (m_rowset > 1 &&
                !SQL_SUCCEEDED(odbc::api().SQLSetPos(m_stmt, SQLSETPOSIROW(r + 1), SQL_POSITION,
                                                     SQL_LOCK_NO_CHANGE)))
                return false;
            return fetchColumn(c, batch);
        }
        const Cell cell{batch.bytes.size(), qint64(indicator)};
        batch.bytes.append(value, size_t(indicator));
        finishCell(col, cell, batch);
        return true;
    }

    // Reads a value of any length in pieces.
    bool fetchColumn(size_t c, Batch &batch)
    {
        const Column &col = m_columns[c];
        Cell cell{batch.bytes.size(), 0};
        char chunk[4096];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                odbc::api().SQLGetData(m_stmt, SQLUSMALLINT(c + 1),
                                       col.kind == ValueType::Blob ? SQL_C_BINARY : SQL_C_CHAR,
                                       chunk, sizeof chunk, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                return false;
            if (indicator == SQL_NULL_DATA) {
                cell.length = -1;
                break;
            }
            const size_t room = col.kind == ValueType::Blob ? sizeof chunk : sizeof chunk - 1;
            const size_t got =
                (indicator == SQL_NO_TOTAL || size_t(indicator) > room) ? room : size_t(indicator);
            batch.bytes.append(chunk, got);
            if (rc == SQL_SUCCESS)
                break;
        }
        if (cell.length >= 0)
            cell.length = qint64(batch.bytes.size() - cell.offset);
        finishCell(col, cell, batch);
        return true;
    }

    // Adds the cell of a value whose text is the last one in batch.bytes.
    void finishCell(const Column &col, Cell cell, Batch &batch)
    {
        // Servers write reals in forms of their own ("149", "1.50").
        if (cell.length >= 0 && col.kind == ValueType::Real) {
            double value = 0;
            const char *begin = batch.bytes.data() + cell.offset;
            std::from_chars(begin, begin + cell.length, value);
            data::realText(value, m_scratch);
            batch.bytes.resize(cell.offset);
            batch.bytes += m_scratch;
            cell.length = qint64(m_scratch.size());
        }
        batch.cells.push_back(cell);
    }

    SQLHSTMT m_stmt;
    std::vector<std::string> m_bound; // bound parameter texts live as long as the statement
    std::vector<Column> m_columns;
    std::string m_scratch; // the producer's
    size_t m_rowset = 0;   // rows per SQLFetch into the bound arrays; 0: nothing bound
    SQLULEN m_fetched = 0;
    std::vector<SQLUSMALLINT> m_status;
    Batch m_current;
    size_t m_row = 0;
    QString m_error;
    bool m_lost = false;
    bool m_done = false;

    std::thread m_producer;
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_changed;
    std::deque<Batch> m_ready;
    bool m_finished = false;
    bool m_stop = false;
    QString m_producerError;
    bool m_producerLost = false;
};

} // namespace

std::unique_ptr<ColumnCursor> makeCursor(SQLHSTMT stmt, std::vector<std::string> bound,
                                         FetchPolicy policy)
{
    return std::make_unique<OdbcCursor>(stmt, std::move(bound), policy);
}

} // namespace orv::engine::odbc
