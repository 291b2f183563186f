/*
 * Keeps the bytes in a vector with one position shared by read, write and seek. Reads copy from
 * the position and stop at the end. Writes copy to it and grow the vector when they run past. Seek
 * moves the position relative to the start, the current position or the end.
 */
#include "platform/vst3/memory_stream.h"

#include <cstring>

namespace tallowmere::vst3 {

using namespace Steinberg;

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
    return queryInterfaces<IBStream>(this, iid, obj);
}

uint32 PLUGIN_API MemoryStream::release() { return releaseReference(this, refCount); }

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead)
        *numBytesRead = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    // A position past the end leaves nothing to read, so a read there copies zero bytes and still
    // succeeds.
    const std::size_t available = position < data.size() ? data.size() - position : 0;
    const std::size_t n =
        static_cast<std::size_t>(numBytes) < available ? static_cast<std::size_t>(numBytes) : available;
    if (n > 0)
        std::memcpy(buffer, data.data() + position, n);
    position += n;
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten)
        *numBytesWritten = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    const std::size_t n = static_cast<std::size_t>(numBytes);
    // Example: with 10 bytes and position 12, writing 4 resizes to 16, and resize leaves bytes 10
    // and 11 zero.
    if (data.size() < position + n)
        data.resize(position + n);
    if (n > 0)
        std::memcpy(data.data() + position, buffer, n);
    position += n;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(data.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // Example: with 10 bytes, seeking -4 from the end gives 6, while -11 is refused and the
    // position is left as it was.
    if (base + pos < 0)
        return kResultFalse;
    position = static_cast<std::size_t>(base + pos);
    if (result)
        *result = static_cast<int64>(position);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
    if (!pos)
        return kInvalidArgument;
    *pos = static_cast<int64>(position);
    return kResultOk;
}

} // namespace tallowmere::vst3
