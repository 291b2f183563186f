#pragma once
// The base of an editor view a controller hands its host: the host's window type check, attach
// and remove (which open and close the subclass's content in the host's window), the view
// rectangle, the host's frame interface, and refusals of what a fixed-size view does not do
// (keys, focus, user resizing). An editor built on it opens its drawing in attachedToParent and
// asks the frame to resize the host's window when its own size changes.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

class CPluginView : public Steinberg::IPlugView {
public:
    // The controller that made the view is held for the view's life (may be null).
    explicit CPluginView(Steinberg::FUnknown* controller = nullptr, const Steinberg::ViewRect* size = nullptr);
    virtual ~CPluginView();
    CPluginView(const CPluginView&) = delete;
    CPluginView& operator=(const CPluginView&) = delete;

    // ---- FUnknown ----
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // ---- IPlugView ----
    // This platform's native window type only ("HWND" on Windows, an X11 window id elsewhere).
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    // Refuses a foreign window type, a null parent or a second attach; otherwise keeps the parent
    // and calls attachedToParent, whose answer it passes on (the parent is forgotten again when
    // that fails).
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    // Calls removedFromParent and forgets the parent; kResultFalse when not attached.
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    bool isAttached() const { return systemWindow != nullptr; }
    const Steinberg::ViewRect& getRect() const { return rect; }
    void setRect(const Steinberg::ViewRect& newRect) { rect = newRect; }

protected:
    // What the subclass does when the host gives it a window or takes it back.
    virtual Steinberg::tresult attachedToParent() { return Steinberg::kResultOk; }
    virtual void removedFromParent() {}

    void* getSystemWindow() const { return systemWindow; }
    Steinberg::IPlugFrame* getPlugFrame() const { return plugFrame; }
    Steinberg::FUnknown* getController() const { return controller; }

    Steinberg::ViewRect rect;

private:
    tallowmere::vst3::RefCount refCount;
    Steinberg::IPtr<Steinberg::FUnknown> controller;
    void* systemWindow = nullptr;
    // The host keeps its frame alive while the view is attached; the view does not hold it.
    Steinberg::IPlugFrame* plugFrame = nullptr;
};
