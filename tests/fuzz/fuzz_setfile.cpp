// The current-format reader: any bytes after a valid first line, or as they come.
#include "fuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Most inputs get the version line so that the fuzzer spends its time in the item table;
    // inputs starting with '!' are taken as the whole file, to reach version detection too.
    if (!input.isEmpty() && input.front() == '!')
        orv::fuzz::openAndCheck(input.mid(1));
    else
        orv::fuzz::openAndCheck("FileVersion::Version 1.1 SQL\r\n" + input);
    return 0;
}
