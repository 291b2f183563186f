/*
 * Hosts the effect's own editor in an AAX view. Initialize takes one reference to our parameters
 * object and finds the core's editor, plus the same editor as VGEditor when it is one.
 * SetViewContainer closes any open editor and opens it again inside a new Windows container,
 * registering this object as the frame callback. Draw, TimerWakeup and frameEvent work only while
 * editor, frame and container are set.
 */
#include "adapters/aax/aaxwrap_gui.h"

#include "adapters/aax/aaxwrap_create.h"
#include "adapters/aax/aaxwrap_parameters.h"
#include "core/host_call_scope.h"
#include "core/plug.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/vg_editor.h"

namespace {

constexpr int32_t kMouseDownEvent = 0;
constexpr int32_t kSizeChangedEvent = 1;

} // namespace

void* AAXWrap_GUI::Create() { return AAXWrap_Create<AAXWrap_GUI, AAX_IEffectGUI>(); }

// The editor belongs to the parameters object's core, so it is closed while that reference is
// still held.
AAXWrap_GUI::~AAXWrap_GUI() {
    SetViewContainer(nullptr);
    releaseParameters();
}

void AAXWrap_GUI::releaseParameters() {
    if (parameters)
        parameters->Release();
    parameters = nullptr;
    // These point into the released object's core and must not outlive the reference.
    editor = nullptr;
    kitEditor = nullptr;
}

AAX_Result AAXWrap_GUI::Initialize(AAX_IController* controller) {
    if (!controller)
        return AAX_ERROR_NOT_INITIALIZED;
    // A second Initialize closes the old view and drops the old reference first.
    SetViewContainer(nullptr);
    releaseParameters();
    AAX_IEffectParameters* given = nullptr;
    if (controller->GetEffectParameters(&given) != AAX_SUCCESS || !given)
        return AAX_ERROR_NULL_OBJECT;
    parameters = dynamic_cast<AAXWrap_Parameters*>(given);
    // Another kind of parameters object is released again so its reference is not kept.
    if (!parameters) {
        given->Release();
        return AAX_ERROR_NULL_OBJECT;
    }
    editor = parameters->getCore()->getEditor();
    // Null for other editors: no frame callback, frame or highlighting then.
    kitEditor = dynamic_cast<VGEditor*>(editor);
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_GUI::Uninitialize() {
    SetViewContainer(nullptr);
    releaseParameters();
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_GUI::SetViewContainer(AAX_IViewContainer* newContainer) {
    // Closing the editor ends a gesture the user still holds; its end waits for the host's idle.
    tallowmere::HostCallScope hostCall;
    container.reset();
    if (editor) {
        // The callback is cleared before close so the closing editor sends no frameEvent here.
        if (kitEditor)
            kitEditor->setHostFrameCallback(nullptr);
        editor->close();
    }
    // Close ends the frame; a later Draw finds none and does nothing.
    frame = nullptr;
    window = nullptr;
    if (!newContainer)
        return AAX_SUCCESS;
    container = std::make_unique<AAX_VViewContainer>(newContainer);
    CreateViewContents();
    return AAX_SUCCESS;
}

void AAXWrap_GUI::CreateViewContents() {
    if (container && container->GetType() == AAX_eViewContainer_Type_HWND)
        OpenEditorWindow(container->GetPtr());
    else
        OpenEditorWindow(nullptr);
}

void AAXWrap_GUI::OpenEditorWindow(void* nativeWindow) {
    window = nativeWindow;
    if (!window || !editor)
        return;
    if (kitEditor)
        kitEditor->setHostFrameCallback(this);
    // Opened after the callback is set, so events during opening already reach frameEvent.
    editor->open(window);
    frame = kitEditor ? kitEditor->getFrame() : nullptr;
}

AAX_Result AAXWrap_GUI::GetViewSize(AAX_Point* size) const {
    ERect* rect = nullptr;
    if (!size || !editor || !editor->getRect(&rect) || !rect)
        return AAX_ERROR_NULL_OBJECT;
    size->horz = static_cast<float>(rect->right - rect->left);
    size->vert = static_cast<float>(rect->bottom - rect->top);
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_GUI::Draw(AAX_Rect* rect) {
    if (frame && rect) {
        // Origin and size become corners: left 10, top 20, width 100, height 50 give CRect(10, 20,
        // 110, 70).
        const auto left = static_cast<int32_t>(rect->left);
        const auto top = static_cast<int32_t>(rect->top);
        const auto width = static_cast<int32_t>(rect->width);
        const auto height = static_cast<int32_t>(rect->height);
        frame->invalidRect(CRect(left, top, left + width, top + height));
        frame->idle();
    }
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_GUI::TimerWakeup() {
    if (editor)
        editor->idle();
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_GUI::SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t colour) {
    // An unknown id leaves -1, which still reaches the kit editor.
    int32_t index = -1;
    if (parameters)
        parameters->GetParameterIndex(id, &index);
    if (kitEditor)
        kitEditor->setControlHighlight(index, highlighted ? 1 : 0, static_cast<int16_t>(colour));
    return AAX_SUCCESS;
}

bool AAXWrap_GUI::frameEvent(int32_t kind, int32_t value) {
    if (!editor || !frame || !container || !parameters)
        return false;
    if (kind == kMouseDownEvent) {
        uint32_t modifiers = 0;
        uint32_t keys = 0;
        // When modifiers cannot be read, neither keys nor the secondary button are passed.
        if (container->GetModifiers(&keys) == AAX_SUCCESS) {
            modifiers = keys;
            if (AAX_SecondaryMouseButtonDown())
                modifiers |= AAX_eModifiers_SecondaryButton;
        }
        if (value < 0)
            return false;
        const AAXWrap_Parameters::ParameterIDText id = parameters->parameterIDOf(value);
        if (!id[0])
            return false;
        // The host took the click when either its mouse-down or mouse-up handling succeeds.
        if (container->HandleParameterMouseDown(id.data(), modifiers) != AAX_SUCCESS &&
            container->HandleParameterMouseUp(id.data(), modifiers) != AAX_SUCCESS)
            return false;
        return true;
    }
    if (kind == kSizeChangedEvent) {
        AAX_Point size;
        if (GetViewSize(&size) != AAX_SUCCESS)
            size = AAX_Point{};
        container->SetViewSize(size);
        return false;
    }
    return false;
}
