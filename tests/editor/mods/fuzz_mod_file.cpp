// libFuzzer target: arbitrary bytes read as a mod file and applied to an effect, and every member
// name made a file name. Whatever the bytes: no crash, parameters stay within 0..1, UI states stay
// in their ranges, and every file name is one safe, non-empty name.
#include "core/json_writer.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/param_info.h"
#include "core/plug_base_json.h"
#include "editor/mods/mod_file.h"
#include "editor/mods/mod_target.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// An effect with the full parameter table, kABBank as its row selector and process calls that do
// nothing, so only its parameters and their ranges are exercised.
class FuzzPlug : public PlugBaseJSON {
public:
    FuzzPlug() : PlugBaseJSON(nullptr, kNumPrograms, kNumParams, fourCharCode("ZRTq"), staticParamTable(), 8) {
        setRowSelectorParameter(kABBank);
    }

protected:
    void processFloat(float**, float**, VstInt32) override {}
    void processDouble(double**, double**, VstInt32) override {}
};

class FuzzTarget : public ModTarget {
public:
    AudioEffect* getModEffect() override { return &plug; }
    // Aborts on a tag outside kGUIVUZoom..kGUIAdvancedPage12 or a value outside its range: 0..12
    // for the page change, 0..1 for the mode and the VU zoom, 0..63 for the rest.
    void setModUiState(int32_t tag, int32_t value) override {
        const int32_t high = tag == kGUIPageChange ? 12 : (tag == kGUIMode || tag == kGUIVUZoom) ? 1 : 63;
        if (value < 0 || value > high || tag < kGUIVUZoom || tag > kGUIAdvancedPage12)
            std::abort();
    }
    void modApplied(const cJSON*, const char*) override {}
    FuzzPlug plug;
};

// Aborts unless the name is non-empty, at most kMaxNameBytes, not "." or "..", has no separator or
// drive colon, no leading dot, no trailing dot or space, and no control byte.
void checkName(const std::string& name) {
    if (name.empty() || name.size() > tallowmere::mods::kMaxNameBytes || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string::npos || name.front() == '.' || name.back() == '.' ||
        name.back() == ' ')
        std::abort();
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            std::abort();
    }
}

void walk(const cJSON* node, int depth) {
    // The depth cap of 64 stops the recursion on deeply nested input; every member, mod or not, is
    // tried as a neighbour in both directions.
    for (const cJSON* m = node ? node->child : nullptr; m && depth < 64; m = m->next) {
        if (m->string)
            checkName(tallowmere::mods::sanitiseFileName(m->string));
        tallowmere::mods::findNeighbourMod(m, true);
        tallowmere::mods::findNeighbourMod(m, false);
        walk(m, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so parameters set by one input carry into the next, and the range check below sees
    // values from many inputs together.
    static FuzzTarget target;
    parseParamEnumText();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The raw bytes are checked as a file name before any parse, so even input that is not JSON
    // reaches the sanitiser.
    checkName(tallowmere::mods::sanitiseFileName(text));
    const tallowmere::JsonPtr mod = tallowmere::parseJson(text);
    if (!mod)
        return 0;
    tallowmere::mods::applyMod(target, mod.get());
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const float value = target.plug.getParameter(i);
        // Written as a negated range test so that NaN, which fails both comparisons, also aborts.
        if (!(value >= 0.0f && value <= 1.0f))
            std::abort();
    }
    walk(mod.get(), 0);
    return 0;
}
