#pragma once
// The mod-save window: "Save Mod" saves the ticked categories of the current settings as a ".mod"
// file; "Export Mod Bank" writes a whole folder of mods (the mods folder unless another is chosen)
// as one mods bank file. After either save the editor closes the window.
#include "editor/mods/mod_file.h"
#include "editor_framework/ncontrol.h"

#include <array>
#include <filesystem>

class VGEditor;

class ModSaveWindow : public nControl {
public:
    // editor: whose values a mod saves (its getParameter).
    ModSaveWindow(const CRect& size, CControlListener* listener, VGEditor* editor);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new ModSaveWindow(*this); }

    int32_t getSelectedTab() const { return selectedTab; }
    bool isCategoryOn(int32_t row) const {
        return row >= 0 && row < tallowmere::mods::kModCategoryCount && categoryOn[static_cast<std::size_t>(row)];
    }
    const std::filesystem::path& getExportRoot() const { return exportRoot; }

private:
    void saveMod();
    void exportBank();
    void finished();

    VGEditor* editor;
    int32_t selectedTab = 0;
    std::array<bool, tallowmere::mods::kModCategoryCount> categoryOn{};
    std::filesystem::path exportRoot;
};
