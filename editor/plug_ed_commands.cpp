// The product editor's commands: what a control change does (its own commands by tag, every other
// tag to the effect), bank and mods files, and values typed into a value text.
#include "editor/plug_ed.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor_framework/cg_frame.h"
#include "platform/os/files.h"
#include "platform/vstgui/cbutton.h"
#include "platform/vstgui/ctext_edit.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bank files are a few hundred kilobytes; anything far larger is not one.
constexpr std::size_t kMostBankBytes = 64u << 20;
constexpr std::size_t kMostModsBytes = 64u << 20;

// Non-finite values give 0; the clamp to ±1e9 keeps the truncated value inside int32_t before the
// cast, and truncation goes toward zero, so -2.7 gives -2.
int32_t integerPart(float value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::trunc(std::fmax(std::fmin(value, 1e9f), -1e9f)));
}

// Only the text is lowered, so `part` must already be lowercase to match. An empty `part` matches
// any non-empty text.
bool containsNoCase(const char* text, const char* part) {
    const std::size_t n = std::strlen(part);
    for (; *text; ++text) {
        std::size_t i = 0;
        while (i < n && text[i] && std::tolower(static_cast<unsigned char>(text[i])) == part[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

// The longest decimal number at the start of the text after leading blanks (sign, digits, point,
// exponent); 0 when it starts with none. Words such as "inf" or "nan" are no number here.
float leadingNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string number;
    auto digits = [&](const char*& q) {
        bool any = false;
        while (std::isdigit(static_cast<unsigned char>(*q))) {
            number += *q++;
            any = true;
        }
        return any;
    };
    if (*p == '+' || *p == '-')
        number += *p++;
    bool any = digits(p);
    if (*p == '.') {
        number += *p++;
        // digits(p) comes before `any` so the digits after the point are always consumed; with the
        // operands swapped, a number such as "5.25" would stop at the point.
        any = digits(p) || any;
    }
    if (!any)
        return 0.0f;
    // The exponent is kept only when a digit follows it: "3e" gives 3, and "2.5e-3x" gives 0.0025.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-')
            exponent += *q++;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            number += exponent;
            digits(q);
        }
    }
    return std::strtof(number.c_str(), nullptr);
}

} // namespace

// Cases that break go on to VGEditor::valueChanged, as every unlisted tag does; cases that return
// keep the change to the editor's own command.
void PlugEd::valueChanged(CControl* control) {
    if (!control)
        return;
    const int32_t tag = control->getTag();
    const float value = control->getValue();
    // The row of a parameter box is recorded here and then still passed on through the default
    // case.
    if (tag >= kGUIAdvancedPage1 && tag <= kGUIAdvancedPage12)
        advancedRows[tag - kGUIAdvancedPage1] = integerPart(value);

    switch (tag) {
    case kGUIPresetMenu:
        plug->setProgram(integerPart(value));
        return;
    case kGUIVUZoom:
        vuZoom = value != 0.0f;
        break;
    case kGUISetup:
        toggleWindow(control, kGUISetup, setupOpen);
        return;
    case kGUIPageChange:
        advancedPage = integerPart(value);
        VGEditor::valueChanged(control);
        invalidateFrame();
        return;
    case kGUIListen:
        plug->setParameterAutomated(kListen, plug->realToNormalised(kListen, value));
        return;
    // Save, load and load-mods act only on the press (1.0). Undo, redo and the steps act on any
    // non-zero value.
    case kGUISave:
        if (value == 1.0f)
            saveBank();
        return;
    case kGUILoad:
        if (value == 1.0f)
            loadBank();
        return;
    case kGUIUndo:
        if (value != 0.0f)
            plug->undo();
        return;
    case kGUIRedo:
        if (value != 0.0f)
            plug->redo();
        return;
    case kGUIPresetPrev:
        if (value != 0.0f)
            stepProgram(-1);
        return;
    case kGUIPresetNext:
        if (value != 0.0f)
            stepProgram(1);
        return;
    case kGUIPresetName:
        if (auto* edit = dynamic_cast<CTextEdit*>(control))
            plug->setProgramName(edit->getText());
        fillPresetMenu();
        return;
    case kGUIABMenu:
        // The row in use before the switch is kept so that swapCompareRow can go back to it.
        lastAB = plug->getCurrentRow();
        plug->setParameterAutomated(kABBank, plug->realToNormalised(kABBank, value));
        return;
    case kGUIABMenuAlt:
        swapCompareRow();
        return;
    case kGUICopyTo:
        plug->storeRow(integerPart(value));
        return;
    case kGUIPrefsChange:
        plug->applyGlobalPreferences();
        return;
    case kGUIClip:
        plug->setClipFlag(false);
        setParameter(kGUIClip, 0.0f);
        return;
    case kGUIMode:
        // Set from the applied mode, not the requested one, so repeated clicks before the next
        // resize all request the same mode instead of cancelling each other.
        requestedMode = 1 - appliedMode;
        return;
    case kGUIModsTab:
        modsTab = integerPart(value);
        break;
    case kGUIModsMenu:
        applyModChoice(control);
        return;
    case kGUIFactorySet:
        // A mod lying directly in the mods folder is applied like one in a sub-folder.
        applyModChoice(control);
        return;
    case kGUILoadMods:
        if (value == 1.0f)
            loadModsBank();
        return;
    case kGUISaveMods:
        toggleWindow(control, kGUISaveMods, modSaveOpen);
        return;
    case kGUIFactoryPresetNext:
        if (value != 0.0f)
            stepMod(1);
        return;
    case kGUIFactoryPresetPrev:
        if (value != 0.0f)
            stepMod(-1);
        return;
    default:
        break;
    }
    VGEditor::valueChanged(control);
}

void PlugEd::toggleWindow(CControl* control, int32_t tag, bool& open) {
    // A kick button reports its press (1) and its release (0): only the press toggles.
    if (dynamic_cast<CKickButton*>(control) && control->getValue() != 1.0f)
        return;
    open = !open;
    setParameter(tag, open ? 1.0f : 0.0f);
    // The windows may have changed the mods folder.
    if (tag == kGUISaveMods || !open)
        rebuildModsMenu();
    invalidateFrame();
}

void PlugEd::stepProgram(int32_t step) {
    const int32_t target = plug->getProgram() + step;
    // No wrap-around: stepping back from program 0 or past the last program does nothing.
    if (target < 0 || target >= kNumPrograms)
        return;
    plug->setProgram(target);
    setParameter(kGUIPresetMenu, static_cast<float>(target));
}

void PlugEd::swapCompareRow() {
    const int32_t current = plug->getCurrentRow();
    // Dividing by 7 places rows 0..7 on 0..1, so row 7 sends 1.0 and row 3 about 0.43.
    plug->setParameterAutomated(kABBank, static_cast<float>(lastAB) / 7.0f);
    setParameter(kGUIABMenu, static_cast<float>(lastAB));
    lastAB = current;
}

void PlugEd::rebuildModsMenu() {
    cJSON_Delete(modsTree);
    modsTree = cJSON_CreateObject();
    currentModNode = nullptr;
    fillModsMenu();
}

// ---- Files ----

void PlugEd::saveBank() {
    char path[4096] = {};
    if (!runFileSelector(getFrame(), false, "Choose destination filename", "~/Desktop/Tallowmere bank.vxb", path,
                         sizeof path, "vxb"))
        return;
    void* data = nullptr;
    const VstInt32 size = plug->getChunk(&data, false);
    // A chunk that is empty or missing writes no file.
    if (!data || size <= 0)
        return;
    tallowmere::os::writeFileAtomic(tallowmere::os::pathFromUtf8(path),
                                    std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size)));
}

void PlugEd::loadBank() {
    char path[4096] = {};
    if (!runFileSelector(getFrame(), true, "Select preset file", "~/Desktop", path, sizeof path, "vxb"))
        return;
    std::string bytes;
    // Any read result other than ok, including a file over kMostBankBytes, leaves the effect as it
    // was.
    if (tallowmere::os::readFile(tallowmere::os::pathFromUtf8(path), bytes, kMostBankBytes) !=
        tallowmere::os::FileReadResult::ok)
        return;
    plug->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false);
    // The loaded bank brings its own program names, so the menu is filled again.
    fillPresetMenu();
    invalidateFrame();
}

void PlugEd::loadModsBank() {
    char path[4096] = {};
    if (!runFileSelector(getFrame(), true, "Select mods bank", "~/Desktop", path, sizeof path, "mod"))
        return;
    // importMods returns false for a single mod or a file that is not JSON, and the menu is then
    // left alone.
    if (importMods(path)) {
        rebuildModsMenu();
        invalidateFrame();
    }
}

// ---- Typed entry ----

void PlugEd::setParameterFromText(VstInt32 index, const char* typed) {
    char text[32] = {};
    if (typed)
        std::strncpy(text, typed, sizeof text - 1);
    float multiplier = 1.0f;
    // Only the first 'k' becomes a decimal point: "2k5" reads as 2.5 × 1000 = 2500, and "2k" as
    // 2000.
    if (char* k = std::strchr(text, 'k')) {
        *k = '.';
        multiplier = 1000.0f;
    }
    const float v = leadingNumber(text) * multiplier;
    // A zero with no '0' typed means no number was found, so the parameter returns to its default.
    // For kCompband, text containing "inf" is taken as a value.
    if (v == 0.0f && !std::strchr(text, '0') && !(index == kCompband && containsNoCase(text, "inf"))) {
        plug->setParameterAutomated(index, plug->getDefaultValue(index));
        return;
    }
    float real = v;
    if (index == kCompband) {
        // Typed in dB; "-inf" is silence.
        real = containsNoCase(text, "inf") ? 0.0f : 100.0f * std::pow(10.0f, v * 0.05f);
    } else if (index == kDynRatio) {
        // A ratio r becomes 1 - 1/r, so 4 gives 0.75. Values within 0.001 of zero give 1. With the
        // inverted ratio on, the result doubles (0.75 becomes 1.5).
        real = std::fabs(v) <= 0.001f ? 1.0f : 1.0f - 1.0f / v;
        if (getParameter(kDynInvRatio) == 1.0f)
            real *= 2.0f;
    } else if (index == kDynExpansion) {
        real = std::fabs(v) <= 0.001f ? 1.0f : 1.0f - 1.0f / v;
    }
    // A value that overflows (a large dB figure, or a number strtof turns into infinity) leaves
    // the parameter unchanged.
    if (!std::isfinite(real))
        return;
    plug->setParameterAutomated(index, plug->realToNormalised(index, real));
}
