// libFuzzer target: arbitrary bytes as a bank file. Reading must never crash, read past the
// bytes or run away with memory, whatever the file holds.
#include "core/bank_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tallowmere::isLoadableBank(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
