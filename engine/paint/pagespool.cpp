/*
 * Writes each recorded page as one record at the end of a temporary file through a single
 * QDataStream, keeping the offset where each record starts so read() can seek straight to any
 * page. append() and read() share the stream and the file position, so append() seeks to the end
 * first and read() flushes and seeks before decoding. A count below zero or above kMaxCount marks
 * the data corrupt.
 */
#include "pagespool.h"

namespace orv::paint {

using engine::Cell;

namespace {

// More lines or cells than any page holds: the spool is damaged.
constexpr qint32 kMaxCount = 1 << 20;

void writeCells(QDataStream &s, const QList<Cell> &cells)
{
    // The count goes first so that readCells knows how many cells follow.
    s << qint32(cells.size());
    for (const Cell &c : cells)
        s << c.text << qint8(c.align) << c.numeric;
}

void readCells(QDataStream &s, QList<Cell> *cells)
{
    qint32 n = 0;
    s >> n;
    if (n < 0 || n > kMaxCount) {
        // Setting the stream's status makes the caller's loop stop and its final status check
        // fail.
        s.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // Reused in place: a page read back over the last one keeps its strings' buffers.
    cells->resize(std::max(0, n));
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        Cell &c = (*cells)[i];
        qint8 align = 0;
        s >> c.text >> align >> c.numeric;
        c.align = engine::Align(align);
    }
}

} // namespace

bool PageSpool::open()
{
    if (!m_file.open())
        return false;
    m_stream.setDevice(&m_file);
    // A fixed version keeps writing and reading in the same encoding.
    m_stream.setVersion(QDataStream::Qt_6_4);
    return true;
}

bool PageSpool::append(const RecordedPage &p)
{
    if (!m_file.seek(m_file.size())) // reading may have moved the position
        return false;
    const qint64 offset = m_file.pos();
    m_stream << p.number << p.title << p.headerLines << p.headings << qint32(p.lines.size());
    for (const PageLine &line : p.lines) {
        m_stream << qint8(line.kind) << line.level;
        // Rows carry no text; read() skips it the same way.
        if (line.kind != PageLine::Row)
            m_stream << line.text;
        writeCells(m_stream, line.cells);
    }
    m_stream << p.hasTotals;
    writeCells(m_stream, p.totals);
    if (m_stream.status() != QDataStream::Ok)
        return false;
    // Only a fully written page gets an offset, so count() never includes a partial record.
    m_offsets << offset;
    return true;
}

bool PageSpool::read(int index, RecordedPage *p)
{
    // Flushing puts buffered appended bytes into the file before it is read.
    if (index < 0 || index >= count() || !m_file.flush() || !m_file.seek(m_offsets.at(index)))
        return false;
    // Clears an earlier failure, which would otherwise make every later read fail.
    m_stream.resetStatus();
    qint32 lines = 0;
    m_stream >> p->number >> p->title >> p->headerLines >> p->headings >> lines;
    if (lines < 0 || lines > kMaxCount)
        return false;
    p->lines.resize(std::max(0, lines));
    for (qint32 i = 0; i < lines && m_stream.status() == QDataStream::Ok; ++i) {
        PageLine &line = p->lines[i];
        qint8 kind = 0;
        m_stream >> kind >> line.level;
        line.kind = PageLine::Kind(kind);
        // Lines are reused, so a Row would otherwise keep an earlier page's text.
        line.text.clear();
        if (line.kind != PageLine::Row)
            m_stream >> line.text;
        readCells(m_stream, &line.cells);
    }
    m_stream >> p->hasTotals;
    readCells(m_stream, &p->totals);
    return m_stream.status() == QDataStream::Ok;
}

} // namespace orv::paint
