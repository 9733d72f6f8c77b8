#pragma once

#include "datawriter.h"
#include "writeroutput.h"

namespace orv::writers {

// A worksheet in the first release's format (BOF revision 0x0404): row 0 holds the
// column names as labels, each record a row below it.
//
// Cells follow the value: integers that fit 16 bits as INTEGER records, other numbers as
// NUMBER records (IEEE double; infinities and NaN leave the cell empty), logicals as
// INTEGER 1 or 0, text as left-aligned labels (prefix '), dates as serial day numbers
// (1 = 1900-01-01, counting the format's 29 February 1900) shown in day-month-year form;
// a date before 1900 becomes a yyyy-MM-dd label. Nulls leave the cell empty.
//
// Limits of the format: rows 0..8191 and 256 columns; a report with more fails with a
// clear message and no file, never a cut sheet. A label holds at most 240 bytes with its
// prefix and terminating zero: longer texts are cut to 238 bytes, never inside a UTF-8
// character. Labels are written as UTF-8 bytes.
class WksWriter final : public DataWriter
{
public:
    static constexpr int MaxRows = 8192;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxLabelText = 238;

    WksWriter();
    ~WksWriter() override;
    Q_DISABLE_COPY_MOVE(WksWriter)

    bool begin(const QString &targetPath, const QList<Column> &columns) override;
    bool writeRow(const QVariantList &values) override;
    bool finish() override;
    void abort() override;
    QString errorString() const override { return m_output.errorString(); }

private:
    bool fail(const QString &message);
    void addRecord(quint16 type, const QByteArray &body);
    void addLabel(int column, int row, const QString &text);

    WriterOutput m_output;
    QByteArray m_pending;
    qint64 m_rangeOffset = 0;
    int m_columnCount = 0;
    int m_nextRow = 0;
};

} // namespace orv::writers
