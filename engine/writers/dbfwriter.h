#pragma once

#include "datawriter.h"
#include "writeroutput.h"

#include <QDataStream>
#include <QTemporaryFile>
#include <memory>

namespace orv::writers {

// A dBASE III table (version byte 0x03, no memo file).
//
// Field widths come from the data, so rows are first spooled to a temporary file beside
// the target (memory stays flat whatever the row count); finish() then writes the header
// and the records in one pass over the spool.
//
// Field types by column type: Text -> C (width = longest value in bytes, 1..254; longer
// values are cut there, never inside a UTF-8 character), Number -> N (width and decimals
// from the data, at most 20 characters and 15 decimals; decimals are reduced before the
// width grows past 20, a number whose integer part needs more fails the run), Date -> D
// (YYYYMMDD), Logical -> L (T, F, or ? for null). Nulls are blank (C, N, D) or ?.
// Text is written as UTF-8 bytes; the header's language driver byte stays 0.
// Field names: the column name in upper-case ASCII (accents dropped, every run of other
// characters one _, none at either end, a leading digit gets an F before it; nothing left
// gives FIELD), at most 10 characters, made unique as NAME, NAME_1, NAME_2...
// Limits kept: 2,046 fields (the 16-bit header length) and 65,535 bytes per record; the
// older 128-field limit is not imposed, as readers of the format accept more.
class DbfWriter final : public DataWriter
{
public:
    DbfWriter();
    ~DbfWriter() override;
    Q_DISABLE_COPY_MOVE(DbfWriter)

    bool begin(const QString &targetPath, const QList<Column> &columns) override;
    bool writeRow(const QVariantList &values) override;
    bool finish() override;
    void abort() override;
    QString errorString() const override { return m_output.errorString(); }

    // The field names the columns get (exposed for the engine's messages and for tests).
    static QStringList fieldNames(const QList<Column> &columns);

private:
    // What pass one learns about a column, and the field it becomes.
    struct Field
    {
        char type = 'C';
        int width = 1;
        int decimals = 0;
        bool anyInteger = false;
        bool anyReal = false;
        qint64 intMin = 0;
        qint64 intMax = 0;
        double realMin = 0;
        double realMax = 0;
        int realDecimals = 0;
    };

    bool fail(const QString &message);
    bool spoolValue(qsizetype column, const QVariant &value);
    bool spoolNumber(qsizetype column, const QVariant &value);
    bool spoolLogical(qsizetype column, const QVariant &value);
    bool notA(qsizetype column, const QVariant &value, const QString &what);
    bool sizeFields();
    bool writeTable();
    QByteArray tableHeader(const QStringList &names, quint16 headerLength, int recordLength) const;
    QByteArray readCell(const Field &field);

    QString m_targetPath;
    QList<Column> m_columns;
    QList<Field> m_fields;
    std::unique_ptr<QTemporaryFile> m_spool;
    QDataStream m_spoolStream;
    WriterOutput m_output;
    quint32 m_rows = 0;
};

} // namespace orv::writers
