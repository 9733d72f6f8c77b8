#include "pagespool.h"

namespace orv::paint {

using engine::Cell;

namespace {

void writeCells(QDataStream &s, const QList<Cell> &cells)
{
    s << qint32(cells.size());
    for (const Cell &c : cells)
        s << c.text << qint8(c.align) << c.numeric;
}

void readCells(QDataStream &s, QList<Cell> *cells)
{
    qint32 n = 0;
    s >> n;
    cells->clear();
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        Cell c;
        qint8 align = 0;
        s >> c.text >> align >> c.numeric;
        c.align = engine::Align(align);
        cells->append(std::move(c));
    }
}

} // namespace

bool PageSpool::open()
{
    if (!m_file.open())
        return false;
    m_stream.setDevice(&m_file);
    m_stream.setVersion(QDataStream::Qt_6_4);
    return true;
}

bool PageSpool::append(const RecordedPage &p)
{
    if (!m_file.seek(m_file.size())) // reading may have moved the position
        return false;
    const qint64 offset = m_file.pos();
    m_stream << p.number << p.title << p.headerLines << p.headings << qint32(p.rows.size());
    for (const QList<Cell> &row : p.rows)
        writeCells(m_stream, row);
    m_stream << p.hasTotals;
    writeCells(m_stream, p.totals);
    if (m_stream.status() != QDataStream::Ok)
        return false;
    m_offsets << offset;
    return true;
}

bool PageSpool::read(int index, RecordedPage *p)
{
    if (index < 0 || index >= count() || !m_file.flush() || !m_file.seek(m_offsets.at(index)))
        return false;
    m_stream.resetStatus();
    qint32 rows = 0;
    m_stream >> p->number >> p->title >> p->headerLines >> p->headings >> rows;
    p->rows.clear();
    for (qint32 i = 0; i < rows && m_stream.status() == QDataStream::Ok; ++i) {
        p->rows.append(QList<Cell>());
        readCells(m_stream, &p->rows.last());
    }
    m_stream >> p->hasTotals;
    readCells(m_stream, &p->totals);
    return m_stream.status() == QDataStream::Ok;
}

} // namespace orv::paint
