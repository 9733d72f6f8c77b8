#pragma once

#include "datawriter.h"
#include "writeroutput.h"

namespace orv::writers {

// A merge data document: an RTF file holding one table whose first row has the field
// names (the column names) and then one row per record. Cell texts: numbers in full
// (reals in their shortest exact form), dates as yyyy-MM-dd, logicals "True"/"False",
// nulls empty. Rows stream straight to the file.
class MergeRtfWriter final : public DataWriter
{
public:
    MergeRtfWriter();
    ~MergeRtfWriter() override;
    Q_DISABLE_COPY_MOVE(MergeRtfWriter)

    bool begin(const QString &targetPath, const QList<Column> &columns) override;
    bool writeRow(const QVariantList &values) override;
    bool finish() override;
    void abort() override;
    QString errorString() const override { return m_output.errorString(); }

private:
    bool fail(const QString &message) { return m_output.fail(message); }
    bool writeCells(const QStringList &texts);

    WriterOutput m_output;
    QByteArray m_rowDefinition;
    qsizetype m_columnCount = 0;
    qint64 m_rows = 0;
};

} // namespace orv::writers
