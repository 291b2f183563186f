// The product editor's life: open, close, idle, the echo of parameter changes into the controls
// and the views it keeps in step with the effect.
#include "editor/plug_ed.h"
#include "editor/meter/n_vu.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/pages/n_param_box.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/icontrol_wrapper.h"
#include "editor_framework/ncontrol.h"
#include "editor_framework/ngreyable.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The editor starts at the compact height; syncViews sets the real width and height once views
// exist.
PlugEd::PlugEd(Plug* effect) : VGEditor(effect), plug(effect) { rect.bottom = kCompactHeight; }

PlugEd::~PlugEd() {
    if (frame)
        PlugEd::close();
    // After close has run, modsTree is null, which cJSON_Delete ignores; if there was no frame,
    // this call is what frees the tree.
    cJSON_Delete(modsTree);
    modsTree = nullptr;
}

bool PlugEd::open(void* parentWindow) {
    // Any earlier frame is closed first, so calling open twice in a row leaves one frame.
    close();
    AEffEditor::open(parentWindow);
    openFrame(parentWindow, "ui");
    // A mode requested while the editor was closed takes effect with the new frame, before
    // syncViews sizes it.
    appliedMode = requestedMode;
    syncViews();
    return true;
}

void PlugEd::close() {
    endOpenGestures();
    VGEditor::close();
    graphViews.clear();
    forgetLinkedViews();
    cJSON_Delete(modsTree);
    modsTree = nullptr;
    currentModNode = nullptr;
}

void PlugEd::syncViews() {
    CGFrame* f = getFrame();
    if (!f)
        return;
    if (getControlCount() > 0) {
        // The first registered view is the root page: its width is the editor's.
        const CCoord width = getControl(0)->getWidth();
        rect.right = static_cast<int16_t>(rect.left + width);
        // appliedMode 1 selects the full height; any other mode is compact.
        rect.bottom = static_cast<int16_t>(rect.top + (appliedMode == 1 ? kFullHeight : kCompactHeight));
        f->setSize(rect.right - rect.left, rect.bottom - rect.top);
        frameEvent(1, 0);
    }
    findLinkedViews();
    fillModsMenu();
    fillPresetMenu();

    // The list is rebuilt from scratch on each sync, so it holds only views of the current layout;
    // setParameter notifies each of them.
    graphViews.clear();
    for (int32_t i = 0; i < getControlCount(); ++i)
        if (auto* graph = dynamic_cast<cnControl*>(getControl(i)))
            graphViews.push_back(graph);

    applyMeterMode();
    // Every control's default is set from its tag before any values are echoed below.
    for (int32_t i = 0; i < getControlCount(); ++i)
        getControl(i)->setDefaultValue(plug->getDefaultValue(getControlTag(i)));
    // Every effect parameter is echoed into its controls first, then the GUI-only parameters from
    // the editor's own state.
    for (int32_t i = 0; i < kNumParams; ++i)
        setParameter(i, plug->getParameter(i));
    setParameter(kGUIPresetMenu, static_cast<float>(plug->getProgram()));
    setParameter(kGUIABMenu, static_cast<float>(plug->getCurrentRow()));
    setParameter(kGUIVUZoom, vuZoom ? 1.0f : 0.0f);
    setParameter(kGUIMode, static_cast<float>(appliedMode));
    setParameter(kGUIPageChange, static_cast<float>(advancedPage));
    setParameter(kGUIModsTab, static_cast<float>(modsTab));
    for (int32_t i = 0; i < 12; ++i) {
        // The unclamped stored row is sent first, and the box clamps it itself; the stored row is
        // then clamped to match.
        setParameter(kGUIAdvancedPage1 + i, static_cast<float>(advancedRows[i]));
        // A row the box does not have (a state from before the layout) becomes the one it shows.
        advancedRows[i] = std::clamp(advancedRows[i], 0, std::max(rowCountOfBox(i) - 1, 0));
    }
    setParameter(kGUISetup, setupOpen ? 1.0f : 0.0f);
    setParameter(kGUISaveMods, modSaveOpen ? 1.0f : 0.0f);
    plug->applyGlobalPreferences();
}

void PlugEd::idle() {
    CGFrame* f = getFrame();
    if (!f)
        return;
    // A mode change requested while the editor is open is applied here, rebuilding the sizes and
    // values.
    if (requestedMode != appliedMode) {
        appliedMode = requestedMode;
        syncViews();
        invalidateFrame();
    }
    // The 64-bit clock: the refresh never stalls when a 32-bit millisecond count would wrap.
    const int64_t tick = static_cast<int64_t>(static_cast<double>(tallowmere::os::monotonicMilliseconds()) * 0.03);
    if (tick != lastRefreshTick) {
        lastRefreshTick = tick;
        markTimePlotDirty();
        refreshMeter();
        // The lamp stays lit until clicked, even when no further clip occurs.
        if (plug->getClipFlag() && getControlValue(kGUIClip) == 0.0f)
            setParameter(kGUIClip, 1.0f);
    }
    VGEditor::idle();
}

void PlugEd::setParameter(VstInt32 index, float value) {
    // When deferFromOtherThread takes the change, or there is no frame, nothing is echoed now.
    if (deferFromOtherThread(index, value) || !frame)
        return;
    VGEditor::setParameter(index, value);
    switch (index) {
    // A change to an inverse parameter re-echoes its partner, so controls showing the partner
    // redraw; the partner falls through to the default case, so this does not recurse.
    case kDynInvRatio:
        setParameter(kDynRatio, getParameter(kDynRatio));
        break;
    case kDynInvExpansion:
        setParameter(kDynExpansion, getParameter(kDynExpansion));
        break;
    case kTDAutoRelease:
        // Every control on kTDRelease is greyed exactly while auto-release is 1; controls that are
        // not nGreyable are skipped.
        for (int32_t i = findNextControl(kTDRelease, -1); i >= 0; i = findNextControl(kTDRelease, i))
            if (auto* greyable = dynamic_cast<nGreyable*>(getControl(i)))
                greyable->setGreyed(value == 1.0f);
        break;
    case kListen:
        // kGUIListen receives the real value of kListen from the effect, not the normalised one.
        setParameter(kGUIListen, plug->getParameterReal(kListen));
        break;
    case kGUIVUZoom:
        applyMeterZoom();
        break;
    default:
        break;
    }
    // Each graph view is told of every index, including the GUI-only ones echoed above.
    for (cnControl* graph : graphViews)
        graph->parameterChanged(index);
}

float PlugEd::getParameter(VstInt32 index) {
    // GUI parameters held in the editor's state are answered here; every other index comes from
    // the effect.
    if (index == kGUIVUZoom)
        return vuZoom ? 1.0f : 0.0f;
    if (index == kGUIPageChange)
        return static_cast<float>(advancedPage);
    if (index == kGUIMode)
        return static_cast<float>(appliedMode);
    if (index >= kGUIAdvancedPage1 && index <= kGUIAdvancedPage12)
        return static_cast<float>(advancedRows[index - kGUIAdvancedPage1]);
    return plug->getParameter(index);
}

VstInt32 PlugEd::getParameterSteps(VstInt32 index) { return plug->getNumSteps(index); }

bool PlugEd::getOptionName(VstInt32 index, int32_t option, char* text, std::size_t size) {
    if (!text || size == 0)
        return false;
    text[0] = 0;
    // A switch (one step) reads Off and On whatever order its label gives.
    const int32_t steps = getParameterSteps(index);
    // Any index with fewer than two steps, or an option outside 0 to steps-1, leaves the text
    // empty and returns false.
    if (steps < 2 || option < 0 || option >= steps)
        return false;
    // The compare rows are lettered; the selector's own label is empty.
    if (index == kABBank) {
        // Option 2 of the bank reads C.
        std::snprintf(text, size, "%c", static_cast<char>('A' + option));
        return true;
    }
    char labels[64] = {};
    // The label lists option names separated by '/'. With "Low/Mid/High", option 1 skips past the
    // first slash and copies up to the next one, giving Mid.
    getParameterLabel(index, labels, sizeof labels);
    const char* part = labels;
    for (int32_t i = 0; i < option && part; ++i) {
        part = std::strchr(part, '/');
        if (part)
            ++part;
    }
    // Fewer names than the option asks for, or an empty name as in "Low//High", give false.
    if (!part || *part == 0 || *part == '/')
        return false;
    // Long names are cut to size-1 characters, which always leaves room for the terminator.
    const std::size_t length = std::min(std::strcspn(part, "/"), size - 1);
    std::memcpy(text, part, length);
    text[length] = 0;
    return true;
}

void PlugEd::showCurrentProgram(VstInt32 program) { setParameter(kGUIPresetMenu, static_cast<float>(program)); }

void PlugEd::beginEdit(int32_t index) {
    // Every begin is recorded, even nested or repeated ones, so that each endEdit can match one.
    openGestures.push_back(index);
    VGEditor::beginEdit(index);
}

void PlugEd::endEdit(int32_t index) {
    const auto open = std::find(openGestures.begin(), openGestures.end(), index);
    // An end without a matching begin is dropped and never reaches VGEditor::endEdit.
    if (open == openGestures.end())
        return;
    openGestures.erase(open);
    VGEditor::endEdit(index);
}

void PlugEd::endOpenGestures() {
    // Gestures are closed newest first; each endEdit removes one entry, so the loop ends.
    while (!openGestures.empty())
        endEdit(openGestures.back());
}

int32_t PlugEd::rowCountOfBox(int32_t box) {
    // Before the layout exists any row a box could hold is taken; the open box checks again.
    constexpr int32_t kMostRowsPerBox = 32;
    // Box indices run from 0 to 11, one for each tag from kGUIAdvancedPage1 to kGUIAdvancedPage12.
    if (box < 0 || box >= 12)
        return 0;
    if (!frame)
        return kMostRowsPerBox;
    const int32_t i = findNextControl(kGUIAdvancedPage1 + box, -1);
    // The box is found under its tag inside a wrapper. A missing or different view counts as no
    // rows, which clamps the stored row to 0.
    auto* wrapper = i >= 0 ? dynamic_cast<iControlWrapper*>(getControl(i)) : nullptr;
    auto* paramBox = wrapper ? dynamic_cast<nParamBox*>(wrapper->getWrapped()) : nullptr;
    return paramBox ? paramBox->getRowCount() : 0;
}

void PlugEd::invalidateFrame() {
    if (CGFrame* f = getFrame())
        f->invalid();
}

// One conversion for the whole editor: the meter's.
uint32_t PlugEd::hsvToColour(float hue, float saturation, float value) {
    return static_cast<uint32_t>(::hsvToColour(hue, saturation, value));
}

AEffEditor* makeProductEditor(Plug& effect) { return new PlugEd(&effect); }

// Registers makeProductEditor, so the effect builds a PlugEd as its editor.
void installProductEditor() { Plug::setEditorFactory(&makeProductEditor); }
