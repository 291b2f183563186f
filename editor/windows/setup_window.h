#pragma once
// The preferences window: one tab per page of the preference list (each preference a row of
// option buttons; a click stores the option and has the editor apply the preferences), and a
// credits tab with a button that saves the current state as the default bank and one that moves
// the mods folder.
#include "editor_framework/ncontrol.h"

#include <filesystem>
#include <vector>

class AudioEffect;
class GlobalSettings;

class SetupWindow : public nControl {
public:
    // effect: whose bank "Save" writes to defaultBankPath; settings: the preferences shown.
    SetupWindow(const CRect& size, CControlListener* listener, AudioEffect* effect,
                std::filesystem::path defaultBankPath, GlobalSettings& settings);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new SetupWindow(*this); }

    int32_t getTabCount() const { return tabCount; }
    int32_t getSelectedTab() const { return selectedTab; }
    // Rows of the selected preference tab as last drawn: the preference index of each.
    const std::vector<int32_t>& getRowPreferences() const { return rowPreferences; }
    bool isSaveLit() const { return saveLit; }

    static constexpr int32_t kMaxTabs = 3;

private:
    void drawCredits(CDrawContext* context, const CPoint& origin, CCoord s);
    void drawPreferences(CDrawContext* context, const CPoint& origin, CCoord s);
    void saveDefaultBank();
    void relocate();
    void collectRows();

    AudioEffect* effect;
    std::filesystem::path defaultBankPath;
    GlobalSettings& settings;
    int32_t tabCount;
    int32_t selectedTab = 0;
    bool saveLit = false;
    std::vector<int32_t> rowPreferences;
};
