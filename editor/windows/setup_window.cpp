/*
 * Draws and handles the preferences window. One tab per preference page, up to a limit, comes
 * before a last credits tab. A preference tab shows a row per preference on that page with a
 * button per option, the stored value lit, and a click stores the option and tells the listener.
 * The credits tab holds fixed text, a button that writes the effect's bank chunk to the default
 * bank path and lights once that write succeeds, and one that picks a new mods folder. draw and
 * onMouseDown share coordinates from the window's top-left, and both rebuild rowPreferences from
 * settings before using it.
 */
#include "editor/windows/setup_window.h"

#include "core/global_settings.h"
#include "core/param_enum.h"
#include "editor/mods/mods_folder.h"
#include "editor/windows/folder_dialog.h"
#include "editor/windows/window_drawing.h"
#include "platform/os/files.h"
#include "platform/vst2/audio_effect.h"
#include "platform/vstgui/cframe.h"

#include <algorithm>
#include <string>
#include <string_view>

using windowdraw::drawButton;
using windowdraw::drawText;

namespace {

// Titles go by position, except that draw always gives the last tab "Credits", so with two tabs
// "Misc" is never shown.
const char* const kTabTitles[SetupWindow::kMaxTabs] = {"Mouse & Meter", "Misc", "Credits"};

constexpr CCoord kRowTop = 10;
constexpr CCoord kRowHeight = 24;
constexpr CCoord kOptionLeft = 150;
constexpr CCoord kOptionPitch = 70;
constexpr CCoord kButtonX = 180;

// The largest page of any preference; 0 when there are none or when every page is below 0.
int32_t highestPage(const GlobalSettings& settings) {
    int32_t page = 0;
    for (int32_t i = 0; i < settings.getCount(); ++i)
        page = std::max(page, settings.getPage(i));
    return page;
}

} // namespace

// tabCount is pages 0 to the highest, plus credits, clamped to 1..3: highest page 0 gives 2 tabs,
// 1 gives 3, and 4 still gives 3, so pages past 1 get no tab.
SetupWindow::SetupWindow(const CRect& size, CControlListener* listener, AudioEffect* effect,
                         std::filesystem::path defaultBankPath, GlobalSettings& settings)
    : nControl(size, listener, kGUIPrefsChange),
      effect(effect),
      defaultBankPath(std::move(defaultBankPath)),
      settings(settings),
      tabCount(std::clamp(highestPage(settings) + 2, 1, kMaxTabs)) {
    setTransparency(true);
}

void SetupWindow::draw(CDrawContext* context) {
    const CPoint origin(size.left, size.top);
    const CCoord s = getHeight() / 8;
    const char* titles[kMaxTabs];
    for (int32_t i = 0; i < tabCount; ++i)
        titles[i] = i == tabCount - 1 ? kTabTitles[kMaxTabs - 1] : kTabTitles[i];
    windowdraw::drawTabs(context, size, titles, tabCount, selectedTab);
    if (selectedTab == tabCount - 1)
        drawCredits(context, origin, s);
    else
        drawPreferences(context, origin, s);
    setDirty(false);
}

void SetupWindow::drawCredits(CDrawContext* context, const CPoint& origin, CCoord s) {
    drawText(context, origin, 20, s + 48, "Tallowmere v1.09");
    drawText(context, origin, 20, s + 68, "Dynamics, detection and equalisers by the Brindlex team.");
    drawText(context, origin, 20, s + 88, "Thanks to everyone who tested it and sent their mods.");
    drawText(context, origin, 20, s + 108, "Remember: Trust your ears. If it sounds right, it is right.");
    drawText(context, origin, 20, s + 208, "Save current state as default:");
    drawButton(context, origin, kButtonX, s + 194, 60, 18, 14, "Save", saveLit);
    drawText(context, origin, 20, s + 228, "Relocate Mod folder:");
    drawButton(context, origin, kButtonX, s + 214, 60, 18, 14, "Relocate...", false);
    // A long folder keeps its end (the part that tells folders apart) and loses its start.
    std::string folder = tallowmere::os::pathToUtf8(tallowmere::mods::getModsFolder());
    context->setFont(kNormalFontSmall);
    // room is the width left after the text's start at 260, less 8.
    const CCoord room = getWidth() - 260 - 8;
    bool cut = false;
    // Each pass drops one character from the front and measures again, counting "..." once
    // anything has been cut; an emptied string ends the loop.
    while (!folder.empty() && context->getStringWidth(((cut ? "..." : "") + folder).c_str()) > room) {
        // Whole UTF-8 characters only.
        std::size_t n = 1;
        // UTF-8 continuation bytes are 10xxxxxx; n starts at 1, so the lead byte always goes and
        // its continuation bytes go with it.
        while (n < folder.size() && (static_cast<unsigned char>(folder[n]) & 0xC0) == 0x80)
            ++n;
        folder.erase(0, n);
        cut = true;
    }
    drawText(context, origin, 260, s + 228, ((cut ? "..." : "") + folder).c_str());
}

void SetupWindow::collectRows() {
    // Rebuilt on every call, in settings order, so it reflects the selected tab and the settings
    // at that moment.
    rowPreferences.clear();
    for (int32_t i = 0; i < settings.getCount(); ++i) {
        if (settings.getPage(i) == selectedTab)
            rowPreferences.push_back(i);
    }
}

void SetupWindow::drawPreferences(CDrawContext* context, const CPoint& origin, CCoord s) {
    collectRows();
    CCoord y = s + kRowTop;
    // Without stored values, current is -1 and no option is lit.
    const bool stored = settings.hasStoredValues();
    for (int32_t index : rowPreferences) {
        const std::string name = settings.getName(index).value_or("");
        drawText(context, origin, 10, y + 16, name.c_str());
        const int32_t current = stored ? settings.getValue(name) : -1;
        for (int32_t j = 0; j < settings.getNumOptions(index); ++j) {
            const std::string option = settings.getOptionText(index, j).value_or("");
            // Option j sits at x 150 + 70j and is 60 wide, so option 2 spans 290 to 349.
            drawButton(context, origin, kOptionLeft + kOptionPitch * j, y + 2, 60, 18, 14, option.c_str(),
                       j == current);
        }
        y += kRowHeight;
    }
}

CMouseEventResult SetupWindow::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    const CCoord x = where.x - size.left;
    const CCoord y = where.y - size.top;
    const CCoord s = getHeight() / 8;
    if (const int32_t tab = windowdraw::tabAt(x, y, getWidth(), getHeight(), tabCount); tab >= 0) {
        selectedTab = tab;
        invalid();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (selectedTab == tabCount - 1) {
        if (x >= kButtonX && x < kButtonX + 60 && y >= s + 194 && y < s + 212)
            saveDefaultBank();
        else if (x >= kButtonX && x < kButtonX + 60 && y >= s + 214 && y < s + 232)
            relocate();
        invalid();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Integer division toward zero: the gap above the first row and left of the first button count
    // as row and option 0.
    collectRows();
    // y = s + 60 and x = 300 give row (60 - 10) / 24 = 2 and option 150 / 70 = 2; a click in the
    // 10-pixel gap right of a button also picks that button.
    const CCoord row = (y - s - kRowTop) / kRowHeight;
    const CCoord option = (x - kOptionLeft) / kOptionPitch;
    if (row >= 0 && row < static_cast<CCoord>(rowPreferences.size())) {
        const int32_t index = rowPreferences[static_cast<std::size_t>(row)];
        if (option >= 0 && option < settings.getNumOptions(index)) {
            // Stored by name, with the option index as the value; the listener hears only when a
            // value was set.
            settings.setValue(settings.getName(index).value_or(""), static_cast<int32_t>(option));
            if (listener)
                listener->valueChanged(this);
        }
    }
    invalid();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void SetupWindow::saveDefaultBank() {
    // Nothing is written without an effect or a path, and the button stays unlit.
    if (!effect || defaultBankPath.empty())
        return;
    void* data = nullptr;
    // false asks the VST2 effect for its whole bank rather than one program.
    const VstInt32 bytes = effect->getChunk(&data, false);
    if (bytes <= 0 || !data)
        return;
    // Lit only when the bank is really there: a failed write must not look like a saved one.
    std::error_code ec;
    // Folder errors are ignored here; a missing folder shows up as a failed write.
    std::filesystem::create_directories(defaultBankPath.parent_path(), ec);
    if (tallowmere::os::writeFileAtomic(
            defaultBankPath, std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(bytes))))
        saveLit = true;
}

void SetupWindow::relocate() {
    if (const auto folder = selectFolder(getFrame(), "Select New Mods Base Folder:")) {
        tallowmere::mods::relocateModsFolder(*folder);
        // Made now, so the user finds it where they chose and the save dialogs open inside it. A
        // folder that cannot be made stays the mods folder all the same, as chosen.
        tallowmere::os::createFolders(tallowmere::mods::getModsFolder());
    }
}

bool SetupWindow::isTypeOf(const char* type) const {
    return kitTypeIs(type, "SetupWindow") || nControl::isTypeOf(type);
}
