#pragma once
// The view a VST3 host gets for the effect's editor. It opens the effect's own editor in the
// host's window when the host attaches it and closes it when the host removes it, as often as
// the host likes; the editor (and whatever the user set in it) lives on with its effect. While
// attached, a 10 ms timer on the host's UI thread drives the editor's idle and asks the host to
// resize its window whenever the editor's frame changed size (the full and compact views). It
// also tells the host which parameter lies under a point and passes the host's wheel turns on.
//
// Windows: the host's HWND; the kit's Win32 window system makes the child window, the timer is a
// thread timer of the UI thread. Linux: the host's X window id; the X connection's events and
// the timer run through the run loop the host's plug frame offers (Steinberg::Linux::IRunLoop).
// A host without one gets no editor: attached() refuses and nothing is opened.
//
// The view holds its controller, whose effect owns the editor, so every operation stays safe
// after the host dropped its other references. One view shows the editor at a time: attaching a
// second view while the editor is open elsewhere is refused. Closing during a drag or a text
// entry ends the gesture (the editor's close does that). All calls on the host's UI thread.
#include "platform/vst3/plugin_view.h"
#include "platform/vst3/ui_thread_timer.h"

#include "pluginterfaces/vst/ivstplugview.h"

#include <memory>

class AEffEditor;
class CFrame;
class VST3Wrap;

namespace tallowmere::vst3 {
class X11EditorConnection;
}

class VST3WrapEditorView : public CPluginView, public Steinberg::Vst::IParameterFinder {
public:
    static constexpr int kTimerPeriodMs = 10;

    // controller: held for the view's life. editor: the effect's, not owned; the view takes its
    // rectangle as the size it first tells the host. wrap: the controller's adapter when it is
    // one, offered the plug frame's run loop while the view is attached.
    VST3WrapEditorView(Steinberg::FUnknown* controller, AEffEditor* editor, VST3Wrap* wrap = nullptr);
    // An attached view is removed first; the editor is never deleted here.
    ~VST3WrapEditorView() override;

    // ---- FUnknown ----
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return CPluginView::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return CPluginView::release(); }

    // ---- IPlugView ----
    // The native window type where this build can show the editor in it (none on a Linux build
    // without X11).
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    // kResultTrue when the editor used the turn (at the pointer's position), else kResultFalse.
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;

    // ---- IParameterFinder ----
    // The tag of the control under the point (parameter index, or the editor's own tag of 500 and
    // above); kResultFalse over an empty spot or while not attached.
    Steinberg::tresult PLUGIN_API findParameter(Steinberg::int32 xPos, Steinberg::int32 yPos,
                                                Steinberg::Vst::ParamID& resultTag) override;

    // The timer's work: the editor's idle, then the host's window follows the frame's size.
    void onTimer();

protected:
    Steinberg::tresult attachedToParent() override;
    void removedFromParent() override;

private:
    // The editor's frame while this view shows it; null otherwise.
    CFrame* openFrame() const;
    void followFrameSize();

    AEffEditor* editor;
    VST3Wrap* wrap;
    tallowmere::vst3::UiThreadTimer timer;
    std::shared_ptr<tallowmere::vst3::X11EditorConnection> x11; // Linux, while attached
};
