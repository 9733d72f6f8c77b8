#pragma once

#include "reportpainter.h"

#include <QDataStream>
#include <QList>
#include <QTemporaryFile>

namespace orv::paint {

// Recorded pages kept in a temporary file rather than in memory, read back in order or by
// page index: the printer and the preview keep the whole report this way and memory stays
// flat however long it is. The file goes with the object.
class PageSpool final
{
public:
    PageSpool() = default;
    Q_DISABLE_COPY_MOVE(PageSpool)

    bool open();
    QString errorString() const { return m_file.errorString(); }

    bool append(const RecordedPage &page);
    int count() const { return int(m_offsets.size()); }
    // Page index (from 0); false when it cannot be read back.
    bool read(int index, RecordedPage *page);

private:
    QTemporaryFile m_file;
    QDataStream m_stream;
    QList<qint64> m_offsets;
};

} // namespace orv::paint
