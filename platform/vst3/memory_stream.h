#pragma once
// A byte stream in memory, as hosts hand plug-ins for saving and restoring state: reads and
// writes at a position that can be moved anywhere in the bytes or past their end (a write there
// fills the gap with zeros).
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/base/ibstream.h"

#include <vector>

namespace tallowmere::vst3 {

class MemoryStream : public Steinberg::IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<char> bytes) : data(std::move(bytes)) {}
    virtual ~MemoryStream() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    // Reads at most numBytes from the position; at the end it reads nothing and answers kResultOk.
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    // A position before the start is refused.
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    const std::vector<char>& bytes() const { return data; }

private:
    RefCount refCount;
    std::vector<char> data;
    std::size_t position = 0;
};

} // namespace tallowmere::vst3
