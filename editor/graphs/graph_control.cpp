/*
 * Implements the shared graph base: reading the effect's parameters, sending edits by lending the
 * control's tag to a parameter's index, wrapping edits in gestures through the frame's editor, and
 * handing a finished raster to the draw context. An edit is one editParameter per parameter
 * touched, then a single finishEdits, which returns the tag. Each beginParameterEdit needs an
 * endParameterEdit with the same index.
 */
#include "editor/graphs/graph_control.h"

#include "core/plug.h"
#include "editor_framework/cdib.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/vstgui_editor_interface.h"

#include <cstring>

namespace {

// No frame, or a frame without an editor, gives null, and gesture calls then do nothing.
VSTGUIEditorInterface* editorOf(const CView& view) {
    CFrame* frame = view.getFrame();
    return frame ? frame->getEditor() : nullptr;
}

} // namespace

GraphControl::GraphControl(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect)
    : cnControl(size, listener, tag),
      effect(effect),
      ownTag(tag) {}

// The background is copied on every attach, so it shows whatever the parent has under the graph at
// that moment.
bool GraphControl::attached(CView* parent) {
    if (!isAttached())
        cnControl::attached(parent);
    copyParentBackground(this, backgroundDib);
    return true;
}

float GraphControl::parameterValue(int32_t index) const {
    if (!effect || index <= 0)
        return 0.0f;
    return effect->getParameter(index);
}

// The listener reads the tag to learn which parameter changed, so the tag must hold the
// parameter's index when valueChanged is called.
void GraphControl::editParameter(int32_t index, float normalised) {
    if (index <= 0)
        return;
    setTag(index);
    setValue(normalised);
    bounceValue();
    if (listener)
        listener->valueChanged(this);
}

void GraphControl::finishEdits() {
    setTag(ownTag);
    setDirty(true);
    if (listener)
        listener->valueChanged(this);
}

void GraphControl::beginParameterEdit(int32_t index) {
    if (index <= 0)
        return;
    if (VSTGUIEditorInterface* editor = editorOf(*this))
        editor->beginEdit(index);
}

void GraphControl::endParameterEdit(int32_t index) {
    if (index <= 0)
        return;
    if (VSTGUIEditorInterface* editor = editorOf(*this))
        editor->endEdit(index);
}

void GraphControl::present(CDrawContext* context, CDIB& raster) {
    if (context)
        raster.draw(context, size);
    setDirty(false);
}

// Copies nothing when either raster lacks pixels or when their heights or strides differ; the
// target then keeps its previous contents.
void GraphControl::copyBackgroundTo(CDIB& target) const {
    if (!target.hasPixels() || !backgroundDib->hasPixels() || target.getHeight() != backgroundDib->getHeight() ||
        target.getStride() != backgroundDib->getStride())
        return;
    std::memcpy(target.getPixels(), backgroundDib->getPixels(),
                static_cast<std::size_t>(target.getStride()) * target.getHeight());
}
