// Build step: turns the readable factory bank (resources/factory_bank.json: preset names and
// parameters as enum names with real values) into the bank file bytes the effect loads, the
// same bytes its getChunk writes for such a bank. Strict, so an authoring slip fails the build
// instead of shipping a preset that does something else:
//   make_factory_bank <factory_bank.json> <out.vxb>
#include "core/chunk_codec.h"
#include "core/json_writer.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/param_info.h"
#include "core/state_document.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tallowmere;

namespace {

// The bank's number of compare rows; each one is written as a copy of the first preset.
constexpr int kRows = 8;
// Limit on a preset name's length; the error message in readPreset spells out 23, so changing this
// means changing that text too.
constexpr std::size_t kMaxNameLength = 23;

// One authored preset; values holds normalised values indexed by parameter index, one per
// parameter, starting from the table defaults.
struct Preset {
    std::string name;
    std::array<float, kNumParams> values;
};

// Prints the message to stderr with the tool's prefix and returns false, so a check can report and
// fail in one `return fail(...)`.
bool fail(const std::string& message) {
    std::fprintf(stderr, "make_factory_bank: %s\n", message.c_str());
    return false;
}

// Exact, case-sensitive linear search over the parameter names, giving -1 for a name that matches
// none.
std::int32_t parameterIndex(const char* name) {
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        if (std::strcmp(name, paramNameAt(static_cast<std::size_t>(i))) == 0)
            return i;
    }
    return -1;
}

// Parameters of these mapping types must survive the normalised round trip exactly; all other
// types get a tolerance.
bool isStepped(std::int32_t type) {
    return type == kMapInteger || type == kMapSteps6 || type == kMapSteps12 || type == kMapOnOff;
}

// A preset must be an object with a string name and a parameters object, and may also carry a
// description, which is accepted but not used; any other member fails. On failure the preset may
// be half filled, and the caller abandons the whole run.
bool readPreset(const cJSON* item, Preset& preset) {
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
    const cJSON* parameters = cJSON_GetObjectItemCaseSensitive(item, "parameters");
    if (!cJSON_IsString(name) || !cJSON_IsObject(parameters))
        return fail("every preset needs a \"name\" and a \"parameters\" object");
    preset.name = name->valuestring;
    if (preset.name.empty() || preset.name.size() > kMaxNameLength)
        return fail("preset name \"" + preset.name + "\" must have 1 to 23 characters");
    for (const cJSON* member = item->child; member; member = member->next) {
        if (std::strcmp(member->string, "name") != 0 && std::strcmp(member->string, "parameters") != 0 &&
            std::strcmp(member->string, "description") != 0)
            return fail(preset.name + ": unknown member \"" + member->string + "\"");
    }

    // Parameters a preset leaves out keep the table's default normalised value.
    const ParamInfo* table = staticParamTable();
    for (std::int32_t i = 0; i < kNumParams; ++i)
        preset.values[static_cast<std::size_t>(i)] = table[i].normalised;
    // Members are applied in order, so if a parameter name appears twice, the later value
    // overwrites the earlier one.
    for (const cJSON* member = parameters->child; member; member = member->next) {
        const std::int32_t index = parameterIndex(member->string);
        if (index < 0)
            return fail(preset.name + ": \"" + member->string + "\" is no parameter");
        if (index == kABBank)
            return fail(preset.name + ": the compare-row selector belongs to no preset");
        const ParamInfo& info = table[index];
        if (!cJSON_IsNumber(member) || !std::isfinite(member->valuedouble))
            return fail(preset.name + ": " + member->string + " needs a number");
        const double real = member->valuedouble;
        // The range is inclusive, so a value of exactly min or max is accepted.
        if (real < info.min || real > info.max)
            return fail(preset.name + ": " + member->string + " is outside its range");
        // The real value is mapped to normalised and back. If the round trip changes it, the
        // parameter cannot hold that value. Continuous types allow a relative error of 1e-3 with a
        // floor of 1.0: at 5000 the difference may be up to 5, at 0.2 only 0.001.
        const float normalised = mapToNormalised(static_cast<float>(real), info.min, info.max, info.type);
        const double back = mapFromNormalised(normalised, info.min, info.max, info.type);
        const bool exact =
            isStepped(info.type) ? back == real : std::fabs(back - real) <= 1e-3 * std::fmax(1.0, std::fabs(real));
        if (!exact)
            return fail(preset.name + ": " + member->string + " cannot take the value " + std::to_string(real));
        preset.values[static_cast<std::size_t>(index)] = normalised;
    }
    return true;
}

// Requires exactly kNumPrograms presets and stops at the first preset that fails, so only one
// error is reported per run.
bool readPresets(const std::string& text, std::vector<Preset>& presets) {
    const JsonPtr source = parseJson(text);
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(source.get(), "presets");
    if (!cJSON_IsArray(list) || cJSON_GetArraySize(list) != kNumPrograms)
        return fail("the file needs a \"presets\" array of exactly 16 presets");
    for (const cJSON* item = list->child; item; item = item->next) {
        presets.emplace_back();
        if (!readPreset(item, presets.back()))
            return false;
    }
    return true;
}

// The bank document in the effect's writer order: 16 presets, then the eight compare rows,
// which all start as the first preset (the one a new instance plays), so that switching rows
// compares edits of it rather than jumping to other settings.
JsonPtr bankDocument(const std::vector<Preset>& presets) {
    // Each new item is attached to its array before it is filled, so if a later step fails, the
    // JsonPtr still owns it and frees it; nullptr means an allocation failed.
    JsonPtr bank(cJSON_CreateObject());
    cJSON* list = cJSON_AddArrayToObject(bank.get(), "presets");
    cJSON* rows = cJSON_AddArrayToObject(bank.get(), "ab");
    if (!list || !rows)
        return nullptr;
    for (const Preset& preset : presets) {
        cJSON* item = cJSON_CreateObject();
        if (!item || !cJSON_AddItemToArray(list, item) || !addParameters(item, preset.values.data(), kNumParams) ||
            !cJSON_AddStringToObject(item, "name", preset.name.c_str()))
            return nullptr;
    }
    // presets[0] exists here because readPresets accepted exactly kNumPrograms presets.
    for (int r = 0; r < kRows; ++r) {
        cJSON* row = cJSON_CreateObject();
        if (!row || !cJSON_AddItemToArray(rows, row) || !addParameters(row, presets[0].values.data(), kNumParams))
            return nullptr;
    }
    return bank;
}

} // namespace

// Exit codes: 2 for wrong usage, 1 for any read, validation, compression or write failure, 0 once
// the bank file is written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_factory_bank <factory_bank.json> <out.vxb>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fail(std::string("cannot read ") + argv[1]);
        return 1;
    }
    // Reads the whole file byte for byte, with no newline translation.
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<Preset> presets;
    if (!readPresets(source, presets))
        return 1;
    const JsonPtr bank = bankDocument(presets);
    if (!bank) {
        fail("out of memory");
        return 1;
    }
    std::string text = printJson(bank.get());
    text.push_back('\0'); // the chunk holds the text with its terminating zero
    std::string chunk;
    // If compression fails, the tool exits before opening the output, so no partial bank file is
    // written.
    if (!compressChunk(text, 9, chunk)) {
        fail("compression failed");
        return 1;
    }

    // trunc replaces any earlier file. A failed open, write or close each leave the stream failed,
    // so the single check after close covers all three.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    out.close();
    if (!out) {
        fail(std::string("cannot write ") + argv[2]);
        return 1;
    }
    return 0;
}
