/*
 * Runs the plug-in editor: it owns the frame, passes parameter values between the effect and the
 * controls, and keeps a registry of value-carrying views with their tags. A value set from a
 * thread other than the editor thread is stored per tag and applied on the next idle; on the
 * editor thread setParameter writes it into every registered control with that tag.
 * rebuildControlRegistry walks the frame's container tree and reapplies the highlights remembered
 * per tag. buildGenericEditor lays out a name, a dial and a text for each parameter.
 */
#include "editor_framework/vg_editor.h"

#include "core/audio_thread_scope.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/generic_editor_controls.h"
#include "editor_framework/highlight_control.h"
#include "editor_framework/icg_interface.h"
#include "editor_framework/icontrol_wrapper.h"
#include "platform/os/resources.h"
#include "platform/vst2/audio_effect.h"
#include "platform/vstgui/cfile_selector.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The generic editor's grid: columns 50 pixels apart from x = 10, rows 100 pixels apart.
constexpr int32_t kGenericColumns = 12;
constexpr CCoord kGenericColumnPitch = 50;
constexpr CCoord kGenericRowPitch = 100;
constexpr CCoord kGenericMargin = 10;

} // namespace

// The constructing thread counts as the editor thread until makeFrame records the thread that
// opens the frame.
VGEditor::VGEditor(AudioEffect* effect)
    : AEffGUIEditor(effect),
      editorThread(std::this_thread::get_id()),
      deferredValues(new std::atomic<float>[kDeferredTagCount]) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 603;
    rect.right = 789;
    for (int32_t i = 0; i < kDeferredTagCount; ++i)
        deferredValues[i].store(0.0f, std::memory_order_relaxed);
    // Counted across all editors; the destructor frees the shared bitmap cache only when the last
    // one goes.
    ++editorInstanceCount;
}

VGEditor::~VGEditor() {
    // Frames are released before the registry is cleared a final time.
    if (frame)
        VGEditor::close();
    clearControlRegistry();
    // The views, which hold their own references on cached bitmaps, are gone by now.
    if (--editorInstanceCount == 0)
        freeBitmapCache();
}

CGFrame* VGEditor::getFrame() const { return static_cast<CGFrame*>(frame); }

// ---- Lifecycle ----

void VGEditor::makeFrame(void* parentWindow, iVSTFrameCallbackInterface* callback) {
    // Reopening first closes the old frame, so the registry never mixes controls of two frames.
    if (frame)
        close();
    systemWindow = parentWindow;
    // From now on onEditorThread compares against the thread that made this frame.
    editorThread.store(std::this_thread::get_id());
    setKnobMode(kLinearMode);
    frame = new CGFrame(CRect(0, 0, rect.right, rect.bottom), parentWindow, this, callback);
}

bool VGEditor::openFrame(void* parentWindow, const char* layoutName) {
    makeFrame(parentWindow, this);
    loadLayoutResource(layoutName);
    return true;
}

void VGEditor::close() {
    // frame is cleared before the registry and the old frame are released, so setParameter and
    // getControl called meanwhile find no frame and do nothing.
    CGFrame* old = getFrame();
    frame = nullptr;
    clearControlRegistry();
    if (old)
        old->forget();
    AEffGUIEditor::close();
}

void VGEditor::idle() {
    // A nested idle, reached while deferred values or the frame's idle run, returns at once.
    if (inIdle)
        return;
    inIdle = true;
    applyDeferredParameters();
    if (CGFrame* f = getFrame())
        f->idle();
    inIdle = false;
}

bool VGEditor::onKeyDown(VstKeyCode& keyCode) {
    // Tab always answers false (not taken), as does any key while there is no frame.
    if (keyCode.virt == VKEY_TAB || !frame)
        return false;
    return getFrame()->onKeyDown(keyCode) > 0;
}

bool VGEditor::onKeyUp(VstKeyCode& keyCode) {
    if (keyCode.virt == VKEY_TAB || !frame)
        return false;
    return getFrame()->onKeyUp(keyCode) > 0;
}

bool VGEditor::onWheel(float distance) {
    CGFrame* f = getFrame();
    if (!f)
        return false;
    return f->platformWheel(f->getCurrentMouseLocation(), kMouseWheelAxisY, distance, f->getCurrentMouseButtons());
}

// ---- Parameter routing ----

bool VGEditor::onEditorThread() const {
    // The audio thread never counts as the editor thread, even when it is the thread that made the
    // frame.
    return std::this_thread::get_id() == editorThread.load(std::memory_order_relaxed) && !tallowmere::onAudioThread();
}

// Answers true when the caller must not touch the controls. Example: index 5 from the host's
// thread stores the value, marks tag 5 and answers true; the next idle calls setParameter(5,
// value) on the editor thread. From another thread an index outside 0..kDeferredTagCount-1 answers
// true with the value dropped.
bool VGEditor::deferFromOtherThread(VstInt32 index, float value) {
    const bool storable = index >= 0 && index < kDeferredTagCount;
    // Kept on every path, so a value still waiting from another thread never overwrites a newer
    // one set here.
    if (storable)
        deferredValues[index].store(value, std::memory_order_relaxed);
    if (onEditorThread())
        return false;
    if (storable)
        deferredTags.set(index);
    return true;
}

void VGEditor::applyDeferredParameters() {
    // Each marked tag gets only its latest stored value, so several values sent between two idles
    // arrive as the last one.
    deferredTags.drain([this](int32_t tag) { setParameter(tag, deferredValues[tag].load(std::memory_order_relaxed)); });
}

void VGEditor::setParameter(VstInt32 index, float value) {
    if (deferFromOtherThread(index, value) || !frame)
        return;
    // Every registered control carrying this tag, in registry order.
    for (int32_t i = findNextControl(index, -1); i >= 0; i = findNextControl(index, i)) {
        registeredControls[i]->setValue(value);
        registeredControls[i]->setDirty(true);
    }
}

void VGEditor::valueChanged(CControl* control) {
    // Every change a control reports goes to the host as an automated parameter change.
    if (effect && control)
        effect->setParameterAutomated(control->getTag(), control->getValue());
}

int32_t VGEditor::getKnobMode() const { return AEffGUIEditor::getKnobMode(); }

void VGEditor::beginEdit(int32_t index) { AEffGUIEditor::beginEdit(index); }

void VGEditor::endEdit(int32_t index) { AEffGUIEditor::endEdit(index); }

void VGEditor::getParameterDisplay(VstInt32 index, char* text, std::size_t size) {
    if (effect)
        effect->getParameterDisplay(index, text, size);
    else if (text && size)
        text[0] = 0;
}

float VGEditor::getParameter(VstInt32 index) { return effect ? effect->getParameter(index) : 0.0f; }

void VGEditor::getParameterName(VstInt32 index, char* text, std::size_t size) {
    if (effect)
        effect->getParameterName(index, text, size);
    else if (text && size)
        text[0] = 0;
}

void VGEditor::getParameterLabel(VstInt32 index, char* text, std::size_t size) {
    if (effect)
        effect->getParameterLabel(index, text, size);
    else if (text && size)
        text[0] = 0;
}

void VGEditor::setParameterFromText(VstInt32 index, const char* text) {
    if (!effect)
        return;
    // Text that does not start with a number, or no text at all, sets the parameter to 0; the
    // value is passed on unchecked.
    const float value = text ? std::strtof(text, nullptr) : 0.0f;
    effect->setParameterAutomated(index, value);
}

VstInt32 VGEditor::getParameterSteps(VstInt32 index) { return 0; }

// ---- Highlights ----

void VGEditor::setControlHighlight(int32_t tag, int16_t on, int16_t colourIndex) {
    // Only highlights that are on are remembered per tag, so reapplyHighlights restores exactly
    // those.
    const CColor colour = CHighlightControl::highlightPaletteColour(colourIndex);
    if (on)
        highlightColours[tag] = colourIndex;
    else
        highlightColours.erase(tag);
    for (int32_t i = findNextControl(tag, -1); i >= 0; i = findNextControl(tag, i)) {
        // Controls without the highlight mix-in are passed over.
        if (auto* highlight = dynamic_cast<CHighlightControl*>(registeredControls[i])) {
            highlight->setHighlight(on, colour);
            registeredControls[i]->setDirty(true);
        }
    }
}

void VGEditor::setControlSelection(int32_t tag, int16_t on, int16_t style) {
    const CColor colour = CHighlightControl::selectionStyleColour(style);
    for (int32_t i = findNextControl(tag, -1); i >= 0; i = findNextControl(tag, i)) {
        if (auto* highlight = dynamic_cast<CHighlightControl*>(registeredControls[i])) {
            highlight->setSelection(on, colour);
            registeredControls[i]->setDirty(true);
        }
    }
}

void VGEditor::reapplyHighlights() {
    // Walks a copy, since setControlHighlight writes into highlightColours.
    const std::map<int32_t, int16_t> remembered = highlightColours;
    for (const auto& [tag, colourIndex] : remembered)
        setControlHighlight(tag, 1, colourIndex);
}

// ---- Control registry ----

void VGEditor::rebuildControlRegistry() {
    clearControlRegistry();
    registerControls(getFrame());
    reapplyHighlights();
}

void VGEditor::registerControls(iCGinterface* container) {
    if (!container)
        return;
    // Depth first: a container's own entry is registered before the entries inside it.
    for (CCView* entry = container->getFirstChildEntry(); entry; entry = entry->pNext) {
        CView* view = entry->pView;
        if (!view)
            continue;
        // A view that is both a kit control and an iControl gets two entries with possibly
        // different tags.
        if (auto* control = dynamic_cast<CControl*>(view)) {
            registeredControls.push_back(control);
            registeredTags.push_back(control->getTag());
        }
        if (auto* valued = dynamic_cast<iControl*>(view)) {
            // Wrappers are owned by the registry and released in clearControlRegistry; the frame's
            // own views are not.
            auto* wrapper = new iControlWrapper(valued);
            ownedWrappers.push_back(wrapper);
            registeredControls.push_back(wrapper);
            registeredTags.push_back(valued->getTag());
        }
        if (auto* inner = dynamic_cast<iCGinterface*>(view))
            registerControls(inner);
    }
}

void VGEditor::clearControlRegistry() {
    for (iControlWrapper* wrapper : ownedWrappers)
        wrapper->forget();
    ownedWrappers.clear();
    registeredControls.clear();
    registeredTags.clear();
}

CControl* VGEditor::getControl(int32_t index) {
    if (!frame)
        return nullptr;
    // Indexes outside the registry, negative ones included, fall back to the frame's view at that
    // index.
    if (index >= 0 && index < getControlCount())
        return registeredControls[static_cast<std::size_t>(index)];
    return dynamic_cast<CControl*>(frame->getView(index));
}

int32_t VGEditor::getControlTag(int32_t index) {
    if (index < 0 || index >= getControlCount())
        return -1;
    return registeredTags[static_cast<std::size_t>(index)];
}

int32_t VGEditor::findNextControl(int32_t tag, int32_t after) {
    const int32_t count = getControlCount();
    // after = -1 starts at 0; the max keeps any lower after from reading before the start.
    for (int32_t i = std::max(after + 1, 0); i < count; ++i)
        if (registeredTags[static_cast<std::size_t>(i)] == tag)
            return i;
    return -1;
}

float VGEditor::getControlValue(int32_t tag) {
    const int32_t i = findNextControl(tag, -1);
    // -1 when no registered control carries the tag.
    return i >= 0 ? registeredControls[static_cast<std::size_t>(i)]->getValue() : -1.0f;
}

int32_t VGEditor::getControlCount() { return static_cast<int32_t>(registeredControls.size()); }

void VGEditor::refreshControlTags() {
    // Needed after controls change their tags, because findNextControl reads the stored tags only.
    for (std::size_t i = 0; i < registeredControls.size(); ++i)
        registeredTags[i] = registeredControls[i]->getTag();
}

void VGEditor::layoutBuilt() {}

CView* VGEditor::createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
                                  CGFrame* frame, const CPoint& offset, const CPoint& handleOffset,
                                  const char* const* attributes) {
    return nullptr;
}

// ---- Host hit tests and frame events ----

void VGEditor::getTagAtPoint(int32_t x, int32_t y, int32_t* tag) {
    // The tag is left untouched when nothing is under the point or the view there is not a kit
    // control.
    if (!frame || !tag)
        return;
    if (auto* control = dynamic_cast<CControl*>(frame->getViewAt(CPoint(x, y), true)))
        *tag = control->getTag();
}

bool VGEditor::frameEvent(int32_t kind, int32_t value) {
    // Answers false when no host callback is set.
    return hostFrameCallback ? hostFrameCallback->frameEvent(kind, value) : false;
}

// ---- Generic editor ----

void VGEditor::buildGenericEditor(void* parentWindow, int32_t fontBitmap) {
    const int32_t count = effect ? effect->getAeffect()->numParams : 0;
    // Every row of the grid inside the frame: the editor grows downwards (and to the right) when
    // the parameters need more than its rectangle.
    const int32_t rows = (count + kGenericColumns - 1) / kGenericColumns;
    const int32_t columns = std::min(count, kGenericColumns);
    const CCoord needHeight = kGenericMargin + rows * kGenericRowPitch;
    const CCoord needWidth = kGenericMargin + columns * kGenericColumnPitch;
    constexpr CCoord kMostPixels = INT16_MAX;
    // The rectangle never shrinks and never passes INT16_MAX; 100 parameters make 9 rows, so
    // bottom becomes 910.
    rect.bottom = static_cast<int16_t>(std::clamp<CCoord>(rect.top + needHeight, rect.bottom, kMostPixels));
    rect.right = static_cast<int16_t>(std::clamp<CCoord>(rect.left + needWidth, rect.right, kMostPixels));
    // The generic editor passes no host callback to its frame.
    makeFrame(parentWindow, nullptr);

    CDIB* font = getCachedBitmap(fontBitmap);
    CGFrame* f = getFrame();
    for (int32_t i = 0; i < count; ++i) {
        const CCoord dx = (i % kGenericColumns) * kGenericColumnPitch;
        const CCoord dy = (i / kGenericColumns) * kGenericRowPitch;
        // Each parameter gets a name strip 40 by 10, a 40 by 40 dial below it and a 40 by 10 text
        // at 70, all tagged with the parameter index and reporting to this editor.
        auto* name = new CParamName(CRect(10 + dx, 10 + dy, 50 + dx, 20 + dy), this, i, font, this);
        auto* dial = new CLineDial(CRect(10 + dx, 20 + dy, 50 + dx, 60 + dy), this, i);
        auto* text = new CText(CRect(10 + dx, 70 + dy, 50 + dx, 80 + dy), this, i, font, this);
        f->addView(name);
        f->addView(dial);
        f->addView(text);
        // count is above 0 only when there is an effect, so this call always has one.
        const float current = effect->getParameter(i);
        dial->setDefaultValue(current);
        text->setDefaultValue(current);
    }
    // The registry is built after the views exist, then every control is handed the current value
    // through setParameter.
    layoutBuilt();
    rebuildControlRegistry();
    for (int32_t i = 0; i < count; ++i)
        setParameter(i, effect->getParameter(i));
}

// ---- Resources and files ----

bool loadResourceCopy(const char* name, const char* type, char** data, int32_t* length) {
    // Outputs are cleared first, so every failure leaves a null pointer and length 0.
    if (data)
        *data = nullptr;
    if (length)
        *length = 0;
    // true means failure, false success.
    if (!name || !type || !data || !length)
        return true;
    const tallowmere::os::Resource resource = tallowmere::os::findResource(name, type);
    // The limit keeps size + 1 and the int32 length from overflowing.
    if (!resource || resource.size > static_cast<std::size_t>(INT32_MAX - 1))
        return true;
    // One byte more for a terminating zero; the buffer comes from new[], so it is released with
    // delete[].
    char* copy = new char[resource.size + 1];
    std::memcpy(copy, resource.data, resource.size);
    copy[resource.size] = 0;
    *data = copy;
    *length = static_cast<int32_t>(resource.size);
    return false;
}

bool runFileSelector(CFrame* frame, bool load, const char* title, const char* initialPath, char* returnPath,
                     std::size_t returnSize, const CFileSelectRequest::FileType& type) {
    CFileSelectRequest request;
    request.command = load ? CFileSelectRequest::kLoad : CFileSelectRequest::kSave;
    request.title = title ? title : "";
    request.initialPath = initialPath ? initialPath : "";
    request.types.push_back(type);
    CFileSelector selector(frame);
    // Answers true when the selector's run answers nonzero.
    return selector.run(request, returnPath, returnSize) != 0;
}

bool runFileSelector(CFrame* frame, bool load, const char* title, const char* initialPath, char* returnPath,
                     std::size_t returnSize, const char* typeText) {
    const std::string text = typeText ? typeText : "";
    // The same text fills both fields of the file type.
    return runFileSelector(frame, load, title, initialPath, returnPath, returnSize,
                           CFileSelectRequest::FileType{text, text});
}
