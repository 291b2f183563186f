#include "platform/vst3/class_id.h"

#include <cstdint>
#include <cstring>

namespace tallowmere::vst3 {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The position in the id of the n-th byte of the text (two digits each).
int bytePosition(int n) {
#if COM_COMPATIBLE
    // The leading fields are numbers stored least significant byte first.
    static const int kComOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    return kComOrder[n];
#else
    return n;
#endif
}

} // namespace

bool classIdFromText(const char* text, Steinberg::TUID id) {
    if (!text || std::strlen(text) != 32)
        return false;
    std::uint8_t bytes[16];
    for (int n = 0; n < 16; ++n) {
        const int high = hexDigit(text[2 * n]);
        const int low = hexDigit(text[2 * n + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[bytePosition(n)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    std::memcpy(id, bytes, sizeof bytes);
    return true;
}

void classIdToText(const Steinberg::TUID id, char text[33]) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int n = 0; n < 16; ++n) {
        const auto byte = static_cast<std::uint8_t>(id[bytePosition(n)]);
        text[2 * n] = kDigits[byte >> 4];
        text[2 * n + 1] = kDigits[byte & 0x0F];
    }
    text[32] = '\0';
}

} // namespace tallowmere::vst3
