/*
 * Holds the default source-text path of DataWriter and the factories that map a destination code
 * to a writer. The makeRowWriter overload that takes a file name first asks writerFor whether the
 * code and file name call for a workbook. Otherwise it falls back to the code-only makeRowWriter.
 * That one handles delimited text itself and leaves the typed formats to makeDataWriter. An
 * unknown code or writer kind gives nullptr.
 */
#include "datawriter.h"

#include "csvwriter.h"
#include "dbfwriter.h"
#include "destinations.h"
#include "mergertfwriter.h"
#include "wkswriter.h"
#include "workbookwriter.h"

namespace orv::writers {

DataWriter::~DataWriter() = default;

// Each text is copied into its own QByteArray, so the row stays valid after the source moves to
// its next row.
bool DataWriter::writeSourceRow(std::span<const SourceText> values)
{
    QVariantList row;
    row.reserve(qsizetype(values.size()));
    for (const SourceText &value : values)
        row << (value.isNull
                    ? QVariant()
                    : QVariant(QByteArray(value.text.data(), qsizetype(value.text.size()))));
    return writeRow(row);
}

std::unique_ptr<DataWriter> makeDataWriter(char destinationCode)
{
    const Destination *destination = findDestination(destinationCode);
    // A code that findDestination does not know is treated as Asked, which falls to the default
    // case and gives nullptr.
    switch (destination ? destination->writer : DestinationWriter::Asked) {
    case DestinationWriter::Dbf:
        return std::make_unique<DbfWriter>();
    case DestinationWriter::MergeDocument:
        return std::make_unique<MergeRtfWriter>();
    case DestinationWriter::Worksheet:
        return std::make_unique<WksWriter>();
    default:
        return nullptr;
    }
}

std::unique_ptr<DataWriter> makeRowWriter(char destinationCode)
{
    const Destination *destination = findDestination(destinationCode);
    if (destination && destination->writer == DestinationWriter::DelimitedText)
        return std::make_unique<CsvWriter>();
    return makeDataWriter(destinationCode);
}

std::unique_ptr<DataWriter> makeRowWriter(char destinationCode, const QString &outputFile)
{
    if (writerFor(destinationCode, outputFile.toStdString()) == DestinationWriter::Workbook)
        return std::make_unique<WorkbookWriter>();
    return makeRowWriter(destinationCode);
}

} // namespace orv::writers
