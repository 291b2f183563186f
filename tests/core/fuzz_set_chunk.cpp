// libFuzzer target: arbitrary bytes handed to an effect as its chunk (the first byte chooses the
// bank or the preset form). Whatever the bytes, loading must not crash or read past them, every
// parameter must stay within 0..1, and the state must still save as text that loads again.
#include "core/param_enum.h"
#include "core/param_info.h"
#include "core/plug_base_json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class FuzzPlug : public PlugBaseJSON {
public:
    FuzzPlug() : PlugBaseJSON(nullptr, kNumPrograms, kNumParams, fourCharCode("ZRTq"), staticParamTable(), 8) {
        setRowSelectorParameter(kABBank);
        setCompressionLevel(0); // the round trip below needs no compression to prove its point
    }

protected:
    void processFloat(float**, float**, VstInt32) override {}
    void processDouble(double**, double**, VstInt32) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzPlug plug;
    if (size == 0)
        return 0;
    const bool isPreset = (data[0] & 1) != 0;
    // An exact-size copy, so that any read past the chunk shows.
    std::vector<char> chunk(data + 1, data + size);
    if (!plug.loadChunk(chunk.data(), chunk.size(), isPreset))
        return 0;
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const float value = plug.getParameter(i);
        if (!(value >= 0.0f && value <= 1.0f))
            __builtin_trap();
    }
    const std::string saved = plug.makeChunk(false);
    if (saved.empty() || !plug.loadChunk(saved.data(), saved.size(), false) || plug.makeChunk(false) != saved)
        __builtin_trap();
    return 0;
}
