/*
 * Copies text between 8-bit and 16-bit buffers, one unit per character, into caller-sized buffers
 * that are always terminated.
 */
#include "platform/vst3/utf16_text.h"

namespace tallowmere::vst3 {

void widenText(const char* text, Steinberg::Vst::TChar* out, std::size_t capacity) {
    if (!out || capacity == 0)
        return;
    std::size_t n = 0;
    if (text) {
        // n + 1 < capacity keeps the last slot for the terminator, so capacity 1 gives an empty
        // string. Going through unsigned char maps bytes 0x80-0xFF to 0x0080-0x00FF, not
        // sign-extended values.
        for (; n + 1 < capacity && text[n] != '\0'; ++n)
            out[n] = static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(text[n]));
    }
    out[n] = 0;
}

void narrowText(const Steinberg::Vst::TChar* text, char* out, std::size_t capacity) {
    if (!out || capacity == 0)
        return;
    std::size_t n = 0;
    if (text) {
        // Units above 0xFF keep only their low byte: 0x0141 becomes 0x41.
        for (; n + 1 < capacity && text[n] != 0; ++n)
            out[n] = static_cast<char>(static_cast<unsigned>(text[n]) & 0xFFu);
    }
    out[n] = '\0';
}

} // namespace tallowmere::vst3
