// The product editor's part of the state document (member "settings") and the global
// preferences it applies to its controls.
#include "editor/plug_ed.h"

#include "core/global_settings.h"
#include "core/param_enum.h"
#include "core/plug.h"
#include "core/state_document.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/ncontrol_mouse.h"
#include "platform/vstgui/cslider.h"

#include <cmath>
#include <optional>

namespace {

// Compare rows 0..7, the same eight that swapCompareRow spreads over 0..1 by dividing by 7.
constexpr int32_t kCompareRows = 8;
constexpr int32_t kDetailPages = 12;

// A member's integer value when it is a finite number within [low, high]; nothing otherwise (a
// stored file may hold anything).
std::optional<int32_t> integerMember(const cJSON* object, const char* name, int32_t low, int32_t high) {
    const cJSON* member = tallowmere::findMember(object, name);
    if (!cJSON_IsNumber(member) || !std::isfinite(member->valuedouble))
        return std::nullopt;
    // Truncated before the range test, so 2.9 reads as 2 and -0.5 passes a lower bound of 0.
    const double v = std::trunc(member->valuedouble);
    if (v < low || v > high)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

} // namespace

void PlugEd::writeGuiState(cJSON* document, bool isPreset) {
    if (!document)
        return;
    cJSON* settings = cJSON_AddObjectToObject(document, "settings");
    if (!settings)
        return;
    // A preset document carries no program, row or lastAB, and readGuiState ignores them for
    // presets as well.
    if (!isPreset) {
        cJSON_AddNumberToObject(settings, "currentAB", plug->getCurrentRow());
        cJSON_AddNumberToObject(settings, "currentPreset", plug->getProgram());
        cJSON_AddNumberToObject(settings, "lastAB", lastAB);
    }
    // The requested mode is stored, so a mode chosen but not yet applied is the one saved.
    cJSON_AddNumberToObject(settings, "currentPage", requestedMode);
    cJSON_AddNumberToObject(settings, "modsTab", modsTab);
    cJSON_AddNumberToObject(settings, "advancedPage", advancedPage);
    cJSON_AddNumberToObject(settings, "vuZoom", vuZoom ? 1 : 0);
    // cJSON_CreateIntArray takes an int array, so the int32_t rows are copied first.
    int rows[12];
    for (int i = 0; i < 12; ++i)
        rows[i] = advancedRows[i];
    cJSON_AddItemToObject(settings, "paramSettings", cJSON_CreateIntArray(rows, 12));
}

void PlugEd::readGuiState(const cJSON* document, bool isPreset) {
    const cJSON* settings = tallowmere::findMember(document, "settings");
    if (!cJSON_IsObject(settings))
        return;
    // Each member is applied only when present and in range; any other member leaves the current
    // value in place.
    if (!isPreset) {
        if (auto program = integerMember(settings, "currentPreset", 0, kNumPrograms - 1)) {
            plug->setCurrentProgramIndex(*program);
            setParameter(kGUIPresetMenu, static_cast<float>(*program));
        }
        if (auto row = integerMember(settings, "currentAB", 0, kCompareRows - 1)) {
            plug->selectRow(*row);
            setParameter(kGUIABMenu, static_cast<float>(*row));
        }
        if (auto row = integerMember(settings, "lastAB", 0, kCompareRows - 1))
            lastAB = *row;
    }
    if (auto zoom = integerMember(settings, "vuZoom", INT32_MIN, INT32_MAX)) {
        vuZoom = *zoom != 0;
        setParameter(kGUIVUZoom, vuZoom ? 1.0f : 0.0f);
    }
    if (auto mode = integerMember(settings, "currentPage", 0, 1)) {
        requestedMode = *mode;
        // The host sees the stored size before the editor opens; an open one follows at idle.
        rect.bottom = static_cast<int16_t>(rect.top + (*mode != 0 ? kFullHeight : kCompactHeight));
    }
    if (auto tab = integerMember(settings, "modsTab", 0, 1)) {
        modsTab = *tab;
        setParameter(kGUIModsTab, static_cast<float>(modsTab));
    }
    if (auto page = integerMember(settings, "advancedPage", 0, kDetailPages)) {
        advancedPage = *page;
        setParameter(kGUIPageChange, static_cast<float>(advancedPage));
    }
    const cJSON* rows = tallowmere::findMember(settings, "paramSettings");
    if (cJSON_IsArray(rows)) {
        int32_t i = 0;
        // Skipped items still advance i, so item k always belongs to box k. Items past the twelfth
        // are ignored.
        for (const cJSON* item = rows->child; item && i < 12; item = item->next, ++i) {
            if (!cJSON_IsNumber(item) || !std::isfinite(item->valuedouble))
                continue;
            const double row = std::trunc(item->valuedouble);
            // While the editor is closed, rowCountOfBox gives the most rows any box holds.
            if (row < 0 || row >= rowCountOfBox(i))
                continue;
            advancedRows[i] = static_cast<int32_t>(row);
            setParameter(kGUIAdvancedPage1 + i, static_cast<float>(advancedRows[i]));
        }
    }
}

void PlugEd::applyPreferences() {
    GlobalSettings& settings = GlobalSettings::instance();
    const bool stored = settings.hasStoredValues();
    // Without stored values every preference reads -1.
    auto preference = [&](const char* name) { return stored ? settings.getValue(name) : -1; };

    const int32_t sensitivity = preference("MouseWheel Sensitivity");
    // 0 gives a step of 4, 1 gives 1, and anything else (including -1) gives 0.1. Sliders take a
    // hundredth of it, so a step of 4 becomes 0.04.
    const float step = sensitivity == 0 ? 4.0f : sensitivity == 1 ? 1.0f : 0.1f;
    const int32_t hideMouse = preference("Hide Mouse");
    for (int32_t i = 0; i < getControlCount(); ++i) {
        CControl* control = getControl(i);
        control->setWheelInc(dynamic_cast<CSlider*>(control) ? step * 0.01f : step);
        if (auto* mouse = dynamic_cast<nControlMouse*>(control))
            mouse->setHideMouse(hideMouse != 0);
    }

    // Scale goes in bits 0-1, peak/hold in bits 2-3 and zoom range in bits 4-5: scale 2, peak 1,
    // range 3 gives 2|4|48 = 54. Each -1 sets all of its bits.
    meterMode = (preference("Meter Scale") & 3) | ((preference("Meter Peak/Hold") * 4) & 0x0C) |
                ((preference("VU Zoom Range") * 16) & 0x30);
    applyMeterMode();
    // Hide in bit 0, input colour in bits 1-2, input opacity in bits 3-4, output colour in bits
    // 5-6, threshold bar opacity in bits 7-8. If every preference is -1 the result is 0x1FF.
    graphOptions = (preference("Hide Graph") & 1) | ((preference("Input Colour") * 2) & 0x06) |
                   ((preference("Input Opacity") * 8) & 0x18) | ((preference("Output Colour") * 32) & 0x60) |
                   ((preference("Threshold Bar Opacity") * 128) & 0x180);
    applyGraphOptions();
    invalidateFrame();
}
