// The first bytes of a downloaded file decide which tool unpacks it: any
// bytes, of any length, give one kind and read nothing past their end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosted/archive_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> copy(data, data + size);  // exactly `size` bytes, so overreads show
    archiveKindOf(copy.data(), copy.size());
    return 0;
}
