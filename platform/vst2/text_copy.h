#pragma once
// Copying text into a caller's buffer of known size: every text getter of the effect interface
// goes through this, so none can write past the buffer or leave it unterminated.
#include <cstddef>
#include <cstring>

// Copies src (null reads as empty) into dst of `size` bytes, cutting it to size - 1 characters
// and always terminating; writes nothing when size is 0 or dst is null. Returns true when the
// whole text fitted.
inline bool copyText(char* dst, std::size_t size, const char* src) {
    if (!dst || size == 0)
        return false;
    if (!src)
        src = "";
    const std::size_t length = std::strlen(src);
    const std::size_t n = length < size ? length : size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return n == length;
}
