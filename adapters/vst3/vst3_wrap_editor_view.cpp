/*
 * Builds the host-facing view around the effect's own editor. attachedToParent sets things up in a
 * fixed order: it refuses an editor already open, starts the UI timer, takes the shared X
 * connection on X11 builds, opens the editor in the host's window, lends the plug frame's run loop
 * to the adapter and reports the frame's size. removedFromParent undoes these steps. Between the
 * two, each timer tick runs onTimer, which idles the editor and calls followFrameSize. rect holds
 * the last size the host was told, and followFrameSize compares against it.
 */
#include "adapters/vst3/vst3_wrap_editor_view.h"

#include "adapters/vst3/vst3_wrap.h"
#include "adapters/vst3/x11_editor_connection.h"
#include "editor_framework/ivst_frame_callback_interface.h"
#include "platform/vst2/aeff_gui_editor.h"
#include "platform/vstgui/cframe.h"

using namespace Steinberg;

namespace {

// Returns an empty ViewRect when there is no editor, when getRect fails, or when getRect leaves
// the pointer null.
ViewRect rectOf(AEffEditor* editor) {
    ERect* r = nullptr;
    if (!editor || !editor->getRect(&r) || !r)
        return ViewRect();
    return ViewRect(r->left, r->top, r->right, r->bottom);
}

} // namespace

VST3WrapEditorView::VST3WrapEditorView(FUnknown* controller, AEffEditor* editor, VST3Wrap* wrap)
    : CPluginView(controller),
      editor(editor),
      wrap(wrap) {
    // This size is what the host sees before the view is ever attached.
    rect = rectOf(editor);
}

VST3WrapEditorView::~VST3WrapEditorView() {
    if (isAttached())
        removed();
}

tresult PLUGIN_API VST3WrapEditorView::queryInterface(const TUID iid, void** obj) {
    return tallowmere::vst3::queryInterfaces<IPlugView, Vst::IParameterFinder>(this, iid, obj);
}

tresult PLUGIN_API VST3WrapEditorView::isPlatformTypeSupported(FIDString type) {
#if defined(_WIN32) || defined(TALLOWMERE_HAVE_X11)
    // With no editor, every platform type is refused, so the host never attaches the view.
    return editor ? CPluginView::isPlatformTypeSupported(type) : kResultFalse;
#else
    return kResultFalse;
#endif
}

tresult PLUGIN_API VST3WrapEditorView::onWheel(float distance) {
    // isAttached is checked first, so a detached editor never receives wheel turns.
    return isAttached() && editor->onWheel(distance) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3WrapEditorView::findParameter(int32 xPos, int32 yPos, Vst::ParamID& resultTag) {
    auto* finder = dynamic_cast<iVSTFrameCallbackInterface*>(editor);
    // Needs the frame of an open kit editor; an editor that is not an AEffGUIEditor or is closed
    // gives kResultFalse.
    if (!finder || !openFrame())
        return kResultFalse;
    // Stays -1 when no control is hit, and any negative tag means no parameter.
    int32_t tag = -1;
    finder->getTagAtPoint(xPos, yPos, &tag);
    if (tag < 0)
        return kResultFalse;
    resultTag = static_cast<Vst::ParamID>(tag);
    return kResultOk;
}

tresult VST3WrapEditorView::attachedToParent() {
    // The editor shows in one window at a time; opening it here would pull it from the other.
    if (editor->isOpen())
        return kResultFalse;
    // The host's run loop (Linux) or the UI thread's timer; without it the editor would freeze.
    if (!timer.start(getPlugFrame(), kTimerPeriodMs, [this] { onTimer(); }))
        return kResultFalse;
#if defined(TALLOWMERE_HAVE_X11)
    x11 = tallowmere::vst3::X11EditorConnection::acquire(getPlugFrame());
    if (!x11) {
        timer.stop();
        return kResultFalse;
    }
#endif
    // On failure, removedFromParent stops the timer and drops the X connection taken above.
    if (!editor->open(getSystemWindow())) {
        removedFromParent();
        return kResultFalse;
    }
    // Hosts that offer a run loop only to views: the adapter's deliveries ride on it meanwhile.
    if (wrap)
        wrap->offerViewRunLoop(getPlugFrame());
    // Sizes the host's window right after opening rather than waiting for the first tick.
    followFrameSize();
    return kResultOk;
}

void VST3WrapEditorView::removedFromParent() {
    if (wrap)
        wrap->withdrawViewRunLoop();
    // The timer stops before close, so idle never runs on a closed editor.
    timer.stop();
    editor->close();
    // After the editor's window is gone: the connection may close with the last view.
    x11.reset();
}

void VST3WrapEditorView::onTimer() {
    editor->idle();
    followFrameSize();
}

CFrame* VST3WrapEditorView::openFrame() const {
    if (!isAttached())
        return nullptr;
    auto* kitEditor = dynamic_cast<AEffGUIEditor*>(editor);
    return kitEditor ? kitEditor->getFrame() : nullptr;
}

void VST3WrapEditorView::followFrameSize() {
    CFrame* frame = openFrame();
    IPlugFrame* plugFrame = getPlugFrame();
    if (!frame || !plugFrame)
        return;
    const int32 width = frame->getWidth();
    const int32 height = frame->getHeight();
    // Sends no request when the frame matches the last reported size; otherwise every 10 ms tick
    // would resize the host's window.
    if (width == rect.getWidth() && height == rect.getHeight())
        return;
    ViewRect size(0, 0, width, height);
    // Records the size before asking the host, so the next tick compares against what was sent.
    rect = size;
    plugFrame->resizeView(this, &size);
}
