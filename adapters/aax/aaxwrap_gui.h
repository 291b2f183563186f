#pragma once
// The effect-GUI object of the AAX module: puts the effect's own editor into the host's view
// container, lets the host take mouse-downs on parameter controls (its automation and
// highlighting gestures) and follows the editor's size changes.
//
// Threads: the host's main (user-interface) thread, which is the editor's thread too.
#include "editor_framework/ivst_frame_callback_interface.h"
#include "platform/aax/aax_effect_gui.h"

#include <memory>

class AAXWrap_Parameters;
class AEffEditor;
class CFrame;
class VGEditor;

class AAXWrap_GUI : public AAX_CEffectGUI, public iVSTFrameCallbackInterface {
public:
    // The create procedure (procedure 1 of the description): a new object, or null.
    static void* Create();

    AAXWrap_GUI() = default;
    ~AAXWrap_GUI() override;

    // No controller: AAX_ERROR_NOT_INITIALIZED; no effect-parameters object of ours behind it:
    // AAX_ERROR_NULL_OBJECT. Finds the effect's editor.
    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result Uninitialize() override;
    // Closes the open editor; a new container opens it again inside the container's window.
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    // The editor's rectangle; AAX_ERROR_NULL_OBJECT without editor or rectangle.
    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result Draw(AAX_Rect* rect) override;
    AAX_Result TimerWakeup() override;
    AAX_Result GetCustomLabel(AAX_CTypeID selector, char* text, int32_t size) const override {
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t colour) override;

    // Opens the editor into the container's window when it is a Windows window (the one kind
    // this module's editor opens into); any other kind leaves the view empty.
    virtual void CreateViewContents();
    // Null: nothing opens.
    virtual void OpenEditorWindow(void* window);

    // ---- iVSTFrameCallbackInterface ----
    // Kind 0: the host may take a mouse-down on parameter `value` (true: it did, the editor
    // leaves the click alone). Kind 1: the editor changed its size; the container follows.
    bool frameEvent(int32_t kind, int32_t value) override;

    AEffEditor* getEditor() const { return editor; }
    CFrame* getFrame() const { return frame; }

private:
    void releaseParameters();

    AEffEditor* editor = nullptr;
    VGEditor* kitEditor = nullptr; // the same editor when it is built on our kit
    CFrame* frame = nullptr;
    void* window = nullptr;
    AAXWrap_Parameters* parameters = nullptr; // one reference held
    std::unique_ptr<AAX_VViewContainer> container;
};
