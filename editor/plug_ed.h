#pragma once
// The product editor. It builds its face from the layout resource "ui" (the product's own element
// names through createCustomView, editor/plug_ed_views.cpp), routes every control change either
// to one of its own commands (banks, presets, compare rows, undo, view mode, pages, mods, setup)
// or to the effect as an automated parameter change, shows the effect's parameter changes on its
// controls, refreshes meters and graphs 30 times a second from the host's idle calls, keeps its
// view state in the effect's state document (member "settings") and applies the global
// preferences to its controls.
//
// The effect makes one at construction (makeProductEditor) and owns it. Hosts reach it through
// the VST 2.4 editor calls (getRect, open, close, idle); the effect through iPlugEditor.
//
// Threads: everything on the editor's thread, except setParameter, which the effect may call from
// any thread (VGEditor defers it to the next idle).
#include "core/iplug_editor.h"
#include "editor/mods/mod_target.h"
#include "editor_framework/vg_editor.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <string>
#include <vector>

class cnControl;
class Plug;

class PlugEd : public VGEditor, public iPlugEditor, public ModTarget {
public:
    explicit PlugEd(Plug* effect);
    ~PlugEd() override;

    // ---- Editor operations ----
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setParameterFromText(VstInt32 index, const char* text) override;
    VstInt32 getParameterSteps(VstInt32 index) override;
    // The name of option `option` (0 = the lowest value) of a parameter of two or more steps: that
    // part of its "/"-separated option list, or for the compare-row selector the row's letter.
    // False, with an empty text, when the parameter has no such option or does not name it.
    virtual bool getOptionName(VstInt32 index, int32_t option, char* text, std::size_t size);
    CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
                            CGFrame* frame, const CPoint& offset, const CPoint& handleOffset,
                            const char* const* attributes) override;
    void valueChanged(CControl* control) override;
    // Gestures are counted per tag, so that closing the editor mid-drag ends every one it began
    // and a control that ends its gesture on the way out sends no second end.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    // ---- What the effect asks of its editor ----
    void showCurrentProgram(VstInt32 program) override;
    void writeGuiState(cJSON* document, bool isPreset) override;
    void readGuiState(const cJSON* document, bool isPreset) override;
    void applyPreferences() override;
    // The tree of the mods folder behind the mods menu (owned by the editor; null while closed).
    virtual cJSON* getModsTree() { return modsTree; }
    // A new tree of the mod files below the folder; the caller deletes it.
    virtual cJSON* buildFolderMenuTree(const char* folder);

    Plug* getPlug() const { return plug; }

    // ---- What applying a mod asks of the editor (editor/plug_ed_mods.cpp) ----
    AudioEffect* getModEffect() override;
    void setModUiState(int32_t tag, int32_t value) override;
    void modApplied(const cJSON* node, const char* title) override;

    // Red in bits 0-7, green 8-15, blue 16-23; hue in degrees, saturation and value 0..1.
    static uint32_t hsvToColour(float hue, float saturation, float value);

    // The view mode heights: full and compact.
    static constexpr int32_t kFullHeight = 603;
    static constexpr int32_t kCompactHeight = 368;

    // ---- Read-only views of the state, for tests and tools ----
    int32_t getRequestedMode() const { return requestedMode; }
    int32_t getAppliedMode() const { return appliedMode; }
    int32_t getAdvancedPage() const { return advancedPage; }
    int32_t getAdvancedRow(int32_t box) const { return box >= 0 && box < 12 ? advancedRows[box] : 0; }
    int32_t getLastAB() const { return lastAB; }
    bool isSetupOpen() const { return setupOpen; }
    bool isModSaveOpen() const { return modSaveOpen; }
    bool isVuZoomed() const { return vuZoom; }
    int32_t getModsTab() const { return modsTab; }
    int32_t getMeterMode() const { return meterMode; }
    int32_t getGraphOptions() const { return graphOptions; }
    const std::vector<cnControl*>& getGraphViews() const { return graphViews; }

protected:
    // Sizes the frame for the applied mode, finds the views the editor drives and pushes every
    // value into the controls.
    virtual void syncViews();
    // The mods menu emptied and filled again from the mods folder.
    virtual void rebuildModsMenu();

private:
    // Bank and mods files through the kit's file selector.
    void saveBank();
    void loadBank();
    void loadModsBank();
    // A compare row or program change through the core.
    void stepProgram(int32_t step);
    void swapCompareRow();
    void toggleWindow(CControl* control, int32_t tag, bool& open);
    void invalidateFrame();
    // Rows of the parameter box of that index (0-11) in the open layout; while closed, the most
    // any box holds.
    int32_t rowCountOfBox(int32_t box);
    void endOpenGestures();

    // ---- Links to views of other families (editor/plug_ed_links.cpp) ----
    // Finds the meter, the time plot, the response graphs and the menus among the registered
    // controls (null when absent or of another class).
    void findLinkedViews();
    void forgetLinkedViews();
    void refreshMeter();
    void markTimePlotDirty();
    void applyMeterMode();
    void applyMeterZoom();
    void applyGraphOptions();
    // The preset and mods menus (editor/plug_ed_mods.cpp).
    void findMenus();
    void fillPresetMenu();
    void fillModsMenu();
    // A choice in a sub-menu of the mods menu (tag 535) or in the top-level mods menu (538).
    void applyModChoice(CControl* control);
    // Next (+1) or previous (-1) mod beside the last applied one.
    void stepMod(int32_t direction);
    // The mods bank at the path into the mods folder, or the single mod there applied; true when
    // the mods folder may have changed (false for a single mod and for a file that is not JSON).
    bool importMods(const std::string& path);

    Plug* plug;
    int64_t lastRefreshTick = 0;
    std::vector<cnControl*> graphViews;
    int32_t advancedRows[12] = {};
    int32_t advancedPage = 0;
    // Views of other families, not owned; see plug_ed_links.cpp.
    CView* dynamicResponseView = nullptr;
    CView* timeResponseView = nullptr;
    CView* timePlotView = nullptr;
    CControl* presetMenu = nullptr;
    CControl* factorySetMenu = nullptr;
    CControl* vuView = nullptr;
    cJSON* currentModNode = nullptr; // points into modsTree
    cJSON* modsTree = nullptr;
    bool setupOpen = false;
    bool modSaveOpen = false;
    bool vuZoom = false;
    int32_t meterMode = 0;
    int32_t graphOptions = 0;
    int32_t modsTab = 0;
    int32_t lastAB = 1;
    int32_t requestedMode = 0;
    int32_t appliedMode = 0;
    std::vector<int32_t> openGestures; // one entry per begun, not yet ended gesture
};

// The editor the effect makes at construction (the factory the modules install in Plug).
AEffEditor* makeProductEditor(Plug& effect);
// Installs makeProductEditor as the effect's editor factory of the process.
void installProductEditor();

// The layout element names the product editor builds itself, in its table's order.
int32_t productElementCount();
const char* productElementName(int32_t index);
