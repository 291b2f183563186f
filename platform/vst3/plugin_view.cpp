/*
 * Implements the base editor view. It accepts only this build's native window type, records the
 * host's parent window between attached and removed, and stores the view rectangle and the host's
 * frame. Whether it is attached is just whether a parent window is recorded, so attached and
 * removed must come in pairs; the subclass hooks run inside them. Wheel, keys, focus and resizing
 * by the user are all answered kResultFalse.
 */
#include "platform/vst3/plugin_view.h"

#include <cstring>

using namespace Steinberg;
using tallowmere::vst3::queryInterfaces;
using tallowmere::vst3::releaseReference;

namespace {

#ifdef _WIN32
const FIDString kNativeWindowType = kPlatformTypeHWND;
#else
const FIDString kNativeWindowType = kPlatformTypeX11EmbedWindowID;
#endif

} // namespace

CPluginView::CPluginView(FUnknown* controller, const ViewRect* size) : controller(controller) {
    if (size)
        rect = *size;
}

CPluginView::~CPluginView() = default;

tresult PLUGIN_API CPluginView::queryInterface(const TUID iid, void** obj) {
    return queryInterfaces<IPlugView>(this, iid, obj);
}

uint32 PLUGIN_API CPluginView::addRef() { return refCount.addRef(); }

uint32 PLUGIN_API CPluginView::release() { return releaseReference(this, refCount); }

tresult PLUGIN_API CPluginView::isPlatformTypeSupported(FIDString type) {
    // A null type is refused before strcmp; the comparison is by text, so the host's own copy of
    // the type string matches.
    return type && std::strcmp(type, kNativeWindowType) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API CPluginView::attached(void* parent, FIDString type) {
    if (!parent || isAttached() || isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    // Recorded before the hook runs, so the subclass can reach the parent through getSystemWindow
    // while it opens; cleared on failure so isAttached stays false.
    systemWindow = parent;
    const tresult result = attachedToParent();
    if (result != kResultOk)
        systemWindow = nullptr;
    return result;
}

tresult PLUGIN_API CPluginView::removed() {
    if (!isAttached())
        return kResultFalse;
    // The hook runs while the parent is still recorded, so the subclass can close its content
    // against that window.
    removedFromParent();
    systemWindow = nullptr;
    return kResultOk;
}

tresult PLUGIN_API CPluginView::onWheel(float) { return kResultFalse; }

tresult PLUGIN_API CPluginView::onKeyDown(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API CPluginView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API CPluginView::getSize(ViewRect* size) {
    if (!size)
        return kInvalidArgument;
    *size = rect;
    return kResultOk;
}

tresult PLUGIN_API CPluginView::onSize(ViewRect* newSize) {
    if (!newSize)
        return kInvalidArgument;
    // Only recorded; nothing is redrawn here, and getSize returns whatever onSize or setRect
    // stored last.
    rect = *newSize;
    return kResultOk;
}

tresult PLUGIN_API CPluginView::onFocus(TBool) { return kResultFalse; }

tresult PLUGIN_API CPluginView::setFrame(IPlugFrame* frame) {
    // A null frame is accepted; no reference is added to it.
    plugFrame = frame;
    return kResultOk;
}

tresult PLUGIN_API CPluginView::canResize() { return kResultFalse; }

tresult PLUGIN_API CPluginView::checkSizeConstraint(ViewRect*) { return kResultFalse; }
