// The legacy reader: the version text, then header and records from the input.
#include "fuzzcommon.h"
#include "legacyset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // The conversion itself on a record-sized view of the input, padded.
    QByteArray record = input.left(orv::kLegacySlot);
    record.resize(orv::kLegacySlot, ' ');
    (void)orv::ConvertLegacyItem(record);
    (void)orv::readLegacyHeader(input);

    // Small inputs would never hold a record: each input byte pattern is spread into a file
    // whose slots repeat it, so records are reached at any input size.
    QByteArray file = "Version 1.0    " + input.left(17);
    file.resize(orv::kLegacySlot, ' ');
    const QByteArray body = input.mid(17);
    if (!body.isEmpty()) {
        while (file.size() < 4 * orv::kLegacySlot)
            file += body;
        file.truncate(file.size() - qsizetype(size % 997)); // records cut at varying places
    }
    orv::fuzz::openAndCheck(file);
    return 0;
}
