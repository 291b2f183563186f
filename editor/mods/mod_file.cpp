/*
 * Builds, reads, applies and unpacks mods: JSON objects whose number members, keyed by parameter
 * names, set a chosen subset of the effect's parameters and a few editor states. makeMod writes
 * the members of the ticked categories. applyMod filters a mod through acceptedValues and sends
 * each value to the effect as an automated edit, with UI tags also going to the target.
 * writeModsTree either applies a lone mod or unpacks a tree of nested objects into folders and
 * .mod files. The unpacking is bounded by kMaxDepth, kMaxEntries and numbered names, and every
 * name passes through sanitiseFileName. isModNode and isFolderNode tell objects apart by whether
 * their first member is itself an object.
 */
#include "editor/mods/mod_file.h"

#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "editor/mods/mod_target.h"
#include "platform/os/files.h"
#include "platform/vst2/audio_effect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

namespace tallowmere::mods {

// makeMod reads each row's ids up to the first id of 0.
const std::array<ModCategory, kModCategoryCount> kModCategories = {{
    {"Major Controls (Threshold, Ratio, Attack, Release, Autorelease)",
     {kDynThresh, kDynRatio, kTDAttack, kTDRelease, kTDAutoRelease}},
    {"Extra Controls (Input, Dry/Wet, Ext, AutoGain, Makeup)",
     {kIpTrim, kWetDry, kSCIntExt, kDynAutoGain, kDynAutoLevel, kGain}},
    {"Knee Settings (Analogue Knee and Knee)", {kDynAnKnee, kDynKnee}},
    {"Autorelease Configuration (Timing Scale, Short Release, Long Release)", {kTDARScale, kTDARShort, kTDARLong}},
    {"Sidechain EQ Configuration (On/Off, Noise, Int-Ext Mix and 3 Bands)",
     {kSCEQActive, kSCEQHPF, kSCEQHPFFreq, kSCEQHPFSlope, kSCEQHPFType, kSCEQHPFGain, kSCEQGain, kSCEQFreq, kSCEQQ,
      kSCEQLPF, kSCEQLPFFreq, kSCEQLPFSlope, kSCEQLPFType, kSCEQLPFGain, kSCNoise, kSCNoisePrePost, kSCExtMix}},
    {"Main EQ Configuration (EQ Pre, Noise, Dry LPF, Split/mix and 2 Bands)",
     {kPreEQ, kLPFEnable, kLPFFreq, kLPFSlope, kHPFEnable, kHPFFreq, kHPFSlope, kNoise, kNoiseGain, kNoisePrePost,
      kDryLPFFreq, kDryLPFSlope, kSplitEQ, kCompband}},
    {"Detector Configuration (2 Detectors and M-S)",
     {kStereoMS, kStereoC1C1, kStereoC1C2, kStereoC2C1, kStereoC2C2, kStereoC1Type, kStereoC2Type, kStereoC1Bypass,
      kStereoC2Bypass}},
    {"Character (Advanced: Threshold, Ratio, Attack, Release, Attack/Release, RMS, Lookahead, FIR, VCA)",
     {kDynExpansion, kDynInvRatio,   kDynInvExpansion, kDynBleed,         kDynCeil,    kDynCeilCurve,
      kDynDepth,     kDynHysth,      kTDAttackScale,   kTDReleaseScale,   kTDCurveLaw, kTDTimeScale,
      kTDAttackType, kTDReleaseType, kTDAROrder,       kTDARCoupling,     kTDHold,     kTDLookahead,
      kTDFIRSmooth,  kTDVCASmooth,   kTDRMS,           kDynExpanderOffset}},
    {"Transient Shaper (All Transient Shaper settings)",
     {kTransOn, kTransAtt, kTransSus, kTransEnvTime, kTransAttTime, kTransSusTime, kTransMax}},
    {"Clip Limiter (All Clip/Limiter settings)",
     {kCLEnable, kCLBasis, kCLRelease, kCLDrive, kCLCeil, kCLSoft, kCLPrePost}},
    {"UI State (Normal/Full view, Advanced page, Advanced scroll settings)",
     {kGUIMode, kGUIPageChange, kGUIAdvancedPages, kGUIAdvancedPage1, kGUIAdvancedPage2, kGUIAdvancedPage3,
      kGUIAdvancedPage4, kGUIAdvancedPage5, kGUIAdvancedPage6, kGUIAdvancedPage7, kGUIAdvancedPage8, kGUIAdvancedPage9,
      kGUIAdvancedPage10, kGUIAdvancedPage11, kGUIAdvancedPage12, kGUIVUZoom}},
}};

namespace {

// Rows a parameter box can hold: far more than any box has; the box keeps the row in its own range.
constexpr int32_t kMaxAdvancedRow = 63;
// The range of kGUIPageChange is 0 to 12.
constexpr int32_t kLastDetailPage = 12;
// Numbered names tried before a member is given up.
constexpr int kMaxNameNumber = 999;

// A range test: every tag numbered from kGUIAdvancedPage1 to kGUIAdvancedPage12 counts.
bool isAdvancedRowTag(int32_t id) { return id >= kGUIAdvancedPage1 && id <= kGUIAdvancedPage12; }

// The UI tags a mod may carry, with their range; false for every other tag.
bool uiTagRange(int32_t id, int32_t& low, int32_t& high) {
    // low is always 0. kGUIAdvancedPages admits only 0.
    low = 0;
    if (isAdvancedRowTag(id))
        high = kMaxAdvancedRow;
    else if (id == kGUIPageChange)
        high = kLastDetailPage;
    else if (id == kGUIMode || id == kGUIVUZoom)
        high = 1;
    else if (id == kGUIAdvancedPages)
        high = 0;
    else
        return false;
    return true;
}

struct ModValue {
    int32_t id;
    float value;
    // ui marks values that also go to the target's setModUiState as whole numbers.
    bool ui;
};

// The accepted members of a mod, one per identifier (the last value counts, at the place of the
// first), in range.
std::vector<ModValue> acceptedValues(const cJSON* mod) {
    std::vector<ModValue> values;
    for (const cJSON* member = mod->child; member; member = member->next) {
        // Members with no name, that are not numbers, or whose value is not finite are passed
        // over.
        if (!member->string || !cJSON_IsNumber(member) || !std::isfinite(member->valuedouble))
            continue;
        const int32_t id = paramIdForName(member->string);
        const double x = member->valuedouble;
        ModValue v{id, 0.0f, false};
        int32_t low = 0, high = 0;
        // Parameters are clamped to 0..1. UI tags are clamped to their range and truncated, so 7.9
        // for a row tag gives 7 and -3 gives 0. For kGUIVUZoom any non-zero value, negative ones
        // too, gives 1. Ids that are neither are dropped.
        if (id >= 0 && id < kNumParams) {
            v.value = static_cast<float>(std::clamp(x, 0.0, 1.0));
        } else if (uiTagRange(id, low, high)) {
            const double whole = std::trunc(std::clamp(x, static_cast<double>(low), static_cast<double>(high)));
            v.value = id == kGUIVUZoom ? (x != 0.0 ? 1.0f : 0.0f) : static_cast<float>(whole);
            v.ui = true;
        } else {
            continue;
        }
        // {"A":0.2,"B":0.5,"A":0.9} gives A at 0.9 followed by B.
        auto same = std::find_if(values.begin(), values.end(), [id](const ModValue& m) { return m.id == id; });
        if (same != values.end())
            same->value = v.value;
        else
            values.push_back(v);
    }
    return values;
}

bool isLink(const std::filesystem::file_status& status) {
    // An unknown file type is treated like a link, so it is never reused as a folder.
    return std::filesystem::is_symlink(status) || status.type() == std::filesystem::file_type::unknown;
}

// name, then "name (2)", "name (3)"...
std::string numberedName(const std::string& name, int number) {
    return number < 2 ? name : name + " (" + std::to_string(number) + ")";
}

// A folder for the member inside parent: the existing real folder of that name, else a new one
// (numbered when the name is taken by a file or a link). Empty when none could be had.
std::filesystem::path folderFor(const std::filesystem::path& parent, const std::string& name, UnpackResult& result) {
    // Number 1 is the bare name. An existing real folder is reused, and a file or link moves on to
    // the next number. A failed create ends the search with an empty path instead of trying
    // further numbers.
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        const std::filesystem::path path = parent / os::pathFromUtf8(numberedName(name, number));
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (!ec && std::filesystem::is_directory(status) && !isLink(status))
            return path;
        if (!ec && std::filesystem::exists(status))
            continue; // a file or a link has that name
        if (std::filesystem::create_directory(path, ec) && !ec) {
            ++result.foldersCreated;
            return path;
        }
        return {};
    }
    return {};
}

// Writes the mod as a new file; a taken name moves on to the next number.
bool writeModFile(const std::filesystem::path& parent, const std::string& name, const cJSON* mod) {
    // The text is printed once for every name tried. "Kick" becomes "Kick.mod", then "Kick
    // (2).mod" if that is taken. The result of writeNewFile is returned as it is, with no retry.
    const std::string text = printJson(mod, true);
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        const std::filesystem::path path = parent / os::pathFromUtf8(numberedName(name, number) + ".mod");
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (!ec && std::filesystem::exists(status))
            continue;
        return os::writeNewFile(path, text);
    }
    return false;
}

void unpackFolder(const cJSON* node, const std::filesystem::path& folder, int depth, std::size_t& entriesLeft,
                  UnpackResult& result) {
    for (const cJSON* member = node->child; member; member = member->next) {
        // entriesLeft is shared through the whole recursion and counts every member visited,
        // folders included. Once it reaches zero, each remaining member counts as skipped.
        if (entriesLeft == 0) {
            ++result.skipped;
            continue;
        }
        --entriesLeft;
        // An unnamed member sanitises to "Untitled".
        const std::string name = sanitiseFileName(member->string ? member->string : "");
        if (isFolderNode(member)) {
            // Children of the top object are at depth 0, so a folder there opens depth 1. A folder
            // that would go past kMaxDepth is skipped together with its contents.
            if (depth + 1 > kMaxDepth) {
                ++result.skipped;
                continue;
            }
            const std::filesystem::path sub = folderFor(folder, name, result);
            if (sub.empty()) {
                ++result.skipped;
                continue;
            }
            unpackFolder(member, sub, depth + 1, entriesLeft, result);
        } else if (isModNode(member) && writeModFile(folder, name, member)) {
            ++result.filesWritten;
        } else {
            // Members that are neither mods nor folders, such as bare numbers, count as skipped,
            // as do failed writes.
            ++result.skipped;
        }
    }
}

// The length of the valid UTF-8 sequence at text[i], or 0 when there is none.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    uint32_t code = 0;
    // "é" as C3 A9 gives n 2 and code 0xE9, so the length is 2. A stray continuation byte or a
    // lead byte from F8 up gives 0.
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and numbers past Unicode are no characters.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, which is below 0x80, so it is rejected as overlong.
    if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

bool isReservedDeviceName(std::string_view name) {
    // Windows gives these names (with any extension, any letter case) to devices.
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (base == device)
            return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

void trimEnds(std::string& name) {
    // Leading and trailing dots and spaces go: "..a." becomes "a", and a name of only dots becomes
    // empty.
    const std::size_t first = name.find_first_not_of(". ");
    name.erase(0, first == std::string::npos ? name.size() : first);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

} // namespace

JsonPtr makeMod(const std::array<bool, kModCategoryCount>& ticked, const std::function<float(int32_t)>& valueOf) {
    JsonPtr mod(cJSON_CreateObject());
    // The loop stops at once if the object could not be created. Ids without a parameter name are
    // left out.
    for (int row = 0; row < kModCategoryCount && mod; ++row) {
        if (!ticked[static_cast<std::size_t>(row)])
            continue;
        for (int32_t id : kModCategories[static_cast<std::size_t>(row)].ids) {
            if (id == 0)
                break;
            if (const char* name = paramNameForId(id))
                cJSON_AddNumberToObject(mod.get(), name, static_cast<double>(valueOf(id)));
        }
    }
    return mod;
}

JsonPtr readModFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::string text;
    // A read failure, including text over maxBytes, gives null without parsing.
    if (os::readFile(path, text, maxBytes) != os::FileReadResult::ok)
        return nullptr;
    return parseJson(text);
}

// {"Threshold":0.5} is a mod and {"Drums":{...}} is a folder. An empty object is a folder.
bool isModNode(const cJSON* node) { return cJSON_IsObject(node) && node->child && !cJSON_IsObject(node->child); }

bool isFolderNode(const cJSON* node) { return cJSON_IsObject(node) && !isModNode(node); }

// Steps past siblings that are not mods and returns null at either end; the node itself is never
// returned.
const cJSON* findNeighbourMod(const cJSON* node, bool forward) {
    if (!node)
        return nullptr;
    const cJSON* p = node;
    while (true) {
        if (forward) {
            p = p->next;
        } else {
            // The first member's prev is the last member: only a prev whose next is p goes back.
            p = p->prev && p->prev->next == p ? p->prev : nullptr;
        }
        if (!p)
            return nullptr;
        if (isModNode(p))
            return p;
    }
}

bool applyMod(ModTarget& target, const cJSON* mod, const char* title) {
    AudioEffect* effect = target.getModEffect();
    // Nothing reaches the effect unless there is an effect, the node is a mod, and at least one
    // member is accepted. modApplied is called only when values were sent.
    if (!effect || !isModNode(mod))
        return false;
    const std::vector<ModValue> values = acceptedValues(mod);
    if (values.empty())
        return false;
    for (const ModValue& v : values) {
        // UI state goes to the target before its value is sent to the effect.
        if (v.ui)
            target.setModUiState(v.id, static_cast<int32_t>(v.value));
        effect->beginEdit(v.id);
        effect->setParameterAutomated(v.id, v.value);
        effect->endEdit(v.id);
    }
    // With a title, modApplied gets a null mod and that title; without one, it gets the mod and
    // its own key, or "" when the key is missing.
    target.modApplied(title ? nullptr : mod, title ? title : (mod->string ? mod->string : ""));
    return true;
}

UnpackResult writeModsTree(ModTarget& target, const cJSON* tree, const std::filesystem::path& folder,
                           const char* singleTitle) {
    UnpackResult result;
    if (!cJSON_IsObject(tree))
        return result;
    if (isModNode(tree)) {
        // A lone mod at the top is applied, not written. A null singleTitle becomes "", which is
        // non-null, so modApplied gets a null mod and an empty title.
        result.appliedSingleMod = applyMod(target, tree, singleTitle ? singleTitle : "");
        return result;
    }
    // An empty object, or a folder that cannot be created, gives an empty result.
    if (!tree->child || !os::createFolders(folder))
        return result;
    std::size_t entriesLeft = kMaxEntries;
    unpackFolder(tree, folder, 0, entriesLeft, result);
    return result;
}

std::string sanitiseFileName(std::string_view name) {
    std::string out;
    out.reserve(std::min(name.size(), kMaxNameBytes));
    // The name is walked by UTF-8 sequence. Each invalid byte becomes '_', and a multi-byte
    // character that would not fit ends the name, so no character is ever cut in half.
    for (std::size_t i = 0; i < name.size() && out.size() < kMaxNameBytes;) {
        const std::size_t n = utf8Length(name, i);
        if (n == 0) {
            out.push_back('_');
            ++i;
            continue;
        }
        if (n > 1) {
            if (out.size() + n > kMaxNameBytes)
                break;
            out.append(name.substr(i, n));
            i += n;
            continue;
        }
        const char c = name[i++];
        // Control bytes, DEL and the path and wildcard punctuation become '_', so "a/b:c" gives
        // "a_b_c".
        const bool unsafe = static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' ||
                            c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        if (c == '.' && !out.empty() && out.back() == '.')
            continue; // no ".." anywhere
        out.push_back(unsafe ? '_' : c);
    }
    trimEnds(out);
    // "con" becomes "_con" and "NUL.mod" becomes "_NUL.mod". At the byte limit, whole characters
    // come off the end first, continuation bytes and then the lead byte, until the prefix fits.
    if (isReservedDeviceName(out)) {
        // Room for the prefix: whole characters off the end of a name already at the limit.
        while (out.size() >= kMaxNameBytes) {
            while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
                out.pop_back();
            out.pop_back();
        }
        trimEnds(out);
        out.insert(0, "_");
    }
    // A name that sanitises to nothing, such as "..", becomes "Untitled".
    if (out.empty())
        out = "Untitled";
    return out;
}

std::string titleOfName(std::string_view name) {
    // Everything from the last dot is cut: "Kick.mod" gives "Kick", "a.b.mod" gives "a.b", and
    // ".mod" gives an empty title. A name with no dot comes back unchanged.
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

} // namespace tallowmere::mods
