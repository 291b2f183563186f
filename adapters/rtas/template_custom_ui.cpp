/*
 * Shows the effect's editor in a child window of the host's window and relays drawing, idle,
 * rectangle, highlight and hit-testing between the process and the editor. The constructor takes
 * the module handle and editor from the process and registers the window class; the destructor
 * closes the window, unhooks the editor's frame callback and releases the class. One registration
 * count, shared by every instance under classMutex, decides when the class is unregistered. open
 * sizes the window from the rectangle last read by getRect (0 x 0 before any), and both open and
 * frameEvent ask the process to resize its view when the editor frame's size differs.
 */
#include "adapters/rtas/template_custom_ui.h"

#include "adapters/rtas/frame_window_forwarding.h"
#include "adapters/rtas/itemplate_process.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/vg_editor.h"
#include "platform/rtas/rtas_window.h"
#include "platform/vst2/aeff_editor.h"

#include <mutex>

namespace {

// The frameEvent kind that reports a change of the editor's size.
constexpr int32_t kSizeChangedEvent = 1;

std::mutex classMutex;
// Counts instances whose holdsClass is set; the class is unregistered when it falls to 0.
int32_t classHolders = 0; // guarded by classMutex

// Keeps the plug-in's resource file current for a scope.
class ResourceAccess {
public:
    // The value beginResourceAccess returns is kept so the destructor can restore it; with a null
    // process nothing is switched.
    explicit ResourceAccess(ITemplateProcess* process)
        : process(process),
          previous(process ? process->beginResourceAccess() : 0) {}
    ~ResourceAccess() {
        if (process)
            process->endResourceAccess(previous);
    }
    ResourceAccess(const ResourceAccess&) = delete;
    ResourceAccess& operator=(const ResourceAccess&) = delete;

private:
    ITemplateProcess* process;
    int16_t previous;
};

} // namespace

ITemplateCustomUI* createCustomUI(ITemplateProcess* process) { return new CTemplateCustomUI(process); }

CTemplateCustomUI::CTemplateCustomUI(ITemplateProcess* process) : ITemplateCustomUI(process) {
    moduleHandle = process ? process->getModuleHandle() : nullptr;
    editor = process ? process->getEditor() : nullptr;
    // Null when the editor is not a VGEditor; highlighting, hit-testing and frame sizing then do
    // nothing.
    kitEditor = dynamic_cast<VGEditor*>(editor);
    registerWindowClass();
}

CTemplateCustomUI::~CTemplateCustomUI() {
    if (window) {
        if (editor)
            editor->close();
        // The editor is closed before its window is destroyed, so it never works on a destroyed
        // window.
        rtas_window::destroyWindow(window);
    }
    // The editor outlives this object: it must not call back into it.
    if (kitEditor && kitEditor->getHostFrameCallback() == this)
        kitEditor->setHostFrameCallback(nullptr);
    parentWindow = nullptr;
    window = nullptr;
    releaseWindowClass();
    moduleHandle = nullptr;
}

int32_t CTemplateCustomUI::classUsers() {
    std::lock_guard lock(classMutex);
    return classHolders;
}

bool CTemplateCustomUI::registerWindowClass() {
    std::lock_guard lock(classMutex);
    uint32_t error = 0;
    const uint16_t atom = rtas_window::registerClass(kWindowClass, moduleHandle, &error);
    // An existing class, registered by another instance of the module, is shared; classAtom then
    // keeps its earlier value.
    if (!atom && error != rtas_window::kErrorClassExists) {
        parentWindow = nullptr;
        throw static_cast<uint32_t>(error);
    }
    if (atom)
        classAtom = atom;
    // The flag makes a repeated registerWindowClass count this instance only once, so one release
    // balances it.
    if (!holdsClass) {
        holdsClass = true;
        ++classHolders;
    }
    return true;
}

void CTemplateCustomUI::releaseWindowClass() {
    std::lock_guard lock(classMutex);
    if (!holdsClass)
        return;
    holdsClass = false;
    // The class goes with the last custom UI of the module: an earlier one may still open windows.
    if (--classHolders == 0)
        rtas_window::unregisterClass(kWindowClass, moduleHandle);
    classAtom = 0;
}

bool CTemplateCustomUI::open(void* parent, int32_t y) {
    // Any earlier window is closed first; a second open would otherwise leave it behind.
    close();
    // From the rectangle getRect cached: {0, 0, 400, 300} gives a window of 400 x 300.
    const int32_t width = editorRect[2] - editorRect[0];
    const int32_t height = editorRect[3] - editorRect[1];
    parentWindow = parent;
    if (!parent)
        return false;
    uint32_t error = 0;
    // Made with the module's handle, the instance the class was registered for, so the class
    // lookup finds it on every system.
    window = rtas_window::createChild(kWindowClass, kWindowTitle, parent, 0, y, width, height, moduleHandle, &error);
    if (!window) {
        parentWindow = nullptr;
        throw static_cast<uint32_t>(error);
    }
    rtas_window::showAndUpdate(window);
    // The resource file stays current while the editor opens and until open returns.
    ResourceAccess resources(process);
    if (editor) {
        rtas_frame::installFrameWindowForwarding();
        editor->open(window);
        if (kitEditor)
            kitEditor->setHostFrameCallback(this);
    }
    // Example: a window of 400 x 300 whose editor frame is 420 x 300 makes the process resize its
    // view.
    frameSize(editorWidth, editorHeight);
    if ((editorWidth != width || editorHeight != height) && process)
        process->resizeView();
    return true;
}

bool CTemplateCustomUI::close() {
    if (!window)
        return false;
    if (editor)
        editor->close();
    const bool destroyed = rtas_window::destroyWindow(window);
    window = nullptr;
    return destroyed;
}

void CTemplateCustomUI::idle() {
    if (editor)
        editor->idle();
}

void CTemplateCustomUI::draw(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!editor)
        return;
    ERect rect;
    rect.top = static_cast<int16_t>(top);
    rect.left = static_cast<int16_t>(left);
    rect.bottom = static_cast<int16_t>(bottom);
    rect.right = static_cast<int16_t>(right);
    editor->draw(&rect);
}

void CTemplateCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
    ERect* rect = nullptr;
    if (!editor || !editor->getRect(&rect) || !rect)
        return;
    // Cached so the next open can size its window.
    editorRect[0] = rect->left;
    editorRect[1] = rect->top;
    editorRect[2] = rect->right;
    editorRect[3] = rect->bottom;
    if (left)
        *left = rect->left;
    if (top)
        *top = rect->top;
    if (right)
        *right = rect->right;
    if (bottom)
        *bottom = rect->bottom;
}

void CTemplateCustomUI::setControlHighlight(int32_t index, int16_t on, int16_t colour) {
    // Host control indices are parameter tags plus 1.
    if (kitEditor)
        kitEditor->setControlHighlight(index - 1, on, colour);
}

void CTemplateCustomUI::getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) {
    if (!index)
        return;
    *index = 0;
    if (!kitEditor)
        return;
    // Stays -1 when the editor finds no control at the point.
    int32_t tag = -1;
    kitEditor->getTagAtPoint(x, y, &tag);
    // Only a parameter's control names a host control; the editor's own tags name none.
    int32_t value = 0;
    // A tag counts only when the process accepts its index: tag 4 gives index 5 if
    // getControlValue(5) succeeds.
    if (tag >= 0 && process && process->getControlValue(tag + 1, &value) == 0)
        *index = tag + 1;
}

void CTemplateCustomUI::getTagAtPoint(int32_t x, int32_t y, int32_t* tag) {
    int32_t index = 0;
    // The frame callback receives the host's index (tag + 1), not the editor's raw tag.
    getControlIndexFromPoint(x, y, &index);
    if (tag)
        *tag = index;
}

bool CTemplateCustomUI::frameEvent(int32_t kind, int32_t value) {
    if (kind != kSizeChangedEvent)
        return false;
    int32_t width = 0;
    int32_t height = 0;
    frameSize(width, height);
    if (width != editorWidth || height != editorHeight) {
        editorWidth = width;
        editorHeight = height;
        if (process)
            process->resizeView();
    }
    // Answering false leaves the event to the editor as well.
    return false;
}

void CTemplateCustomUI::frameSize(int32_t& width, int32_t& height) const {
    const CGFrame* frame = kitEditor ? kitEditor->getFrame() : nullptr;
    width = frame ? static_cast<int32_t>(frame->getWidth()) : 0;
    height = frame ? static_cast<int32_t>(frame->getHeight()) : 0;
}

CPlugInView* CStovarkView::Make() {
    // No exception from construction reaches the host; it gets null instead.
    try {
        return new CStovarkView;
    } catch (...) {
        return nullptr;
    }
}

void CStovarkView::Draw(const RTAS_Rect& rect) {
    if (customUI)
        customUI->draw(rect.left, rect.top, rect.right, rect.bottom);
}
