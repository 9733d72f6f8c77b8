#include "datawriter.h"

#include "dbfwriter.h"
#include "mergertfwriter.h"
#include "wkswriter.h"

namespace orv::writers {

DataWriter::~DataWriter() = default;

std::unique_ptr<DataWriter> makeDataWriter(char destinationCode)
{
    switch (destinationCode) {
    case 'X':
        return std::make_unique<DbfWriter>();
    case 'M':
        return std::make_unique<MergeRtfWriter>();
    case 'W':
        return std::make_unique<WksWriter>();
    default:
        return nullptr;
    }
}

} // namespace orv::writers
