#pragma once

#include "datawriter.h"
#include "writeroutput.h"

#include <string>
#include <vector>

namespace orv::writers {

// Delimited text: a first line of column names, then one line per row, fields separated
// by commas and lines ended by CR LF. A field holding a comma, a quote or a line break is
// quoted, its quotes doubled; a null is an empty field. Values are written as the data
// source gave their text (takesSourceText()), so numbers keep the source's digits.
class CsvWriter final : public DataWriter
{
public:
    CsvWriter();
    ~CsvWriter() override;
    Q_DISABLE_COPY_MOVE(CsvWriter)

    bool begin(const QString &targetPath, const QList<Column> &columns) override;
    bool writeRow(const QVariantList &values) override;
    bool writeSourceRow(std::span<const SourceText> values) override;
    bool finish() override;
    void abort() override;
    QString errorString() const override { return m_output.errorString(); }
    bool takesSourceText() const override { return true; }

private:
    WriterOutput m_output;
    // One line is made here and handed to the output at once; it only grows.
    std::string m_line;
    // writeRow()'s values as bytes, and its view of them.
    std::vector<QByteArray> m_bytes;
    std::vector<SourceText> m_texts;
};

} // namespace orv::writers
