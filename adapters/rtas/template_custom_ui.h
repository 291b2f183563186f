#pragma once
// The effect's editor inside the RTAS host's window. CTemplateCustomUI registers the window class
// "TemplateLocal" for the module, makes the child window "TemplateCustomUI" in the window the
// host gives, opens the editor in it and passes drawing, idle, sizing, highlighting and
// hit-testing between the process and the editor. CStovarkView is the kit view the host draws,
// made from the view kind "NoUIView"; it asks the custom UI to draw.
//
// The window class is registered once per module and counted: it stays registered while any
// custom UI of the module exists and goes with the last one. Opening the editor adds the
// module's forwarding to the editor's frame windows (frame_window_forwarding.h).
//
// Threads: the host's user-interface thread only.
#include "editor_framework/ivst_frame_callback_interface.h"
#include "platform/rtas/rtas_views.h"

#include <cstdint>

class AEffEditor;
class ITemplateProcess;
class VGEditor;

class ITemplateCustomUI {
public:
    explicit ITemplateCustomUI(ITemplateProcess* process) : process(process) {}
    virtual ~ITemplateCustomUI() = default;
    virtual bool registerWindowClass() = 0;
    // Closes any earlier window, then opens the editor in a child window of `parent` at y.
    virtual bool open(void* parent, int32_t y) = 0;
    virtual bool close() = 0;
    virtual int32_t updateControlGraphic(int32_t a, int32_t b) = 0;
    virtual void idle() = 0;
    virtual void draw(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // The editor's rectangle; the outputs stay untouched without one.
    virtual void getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) = 0;
    virtual void noOperation(int32_t, int32_t, int32_t, int32_t) = 0;
    virtual void setControlHighlight(int32_t index, int16_t on, int16_t colour) = 0;
    // Control index under (x, y): parameter tag + 1, 0 for none.
    virtual void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) = 0;

protected:
    ITemplateProcess* process; // not owned
};

class CTemplateCustomUI : public ITemplateCustomUI, public iVSTFrameCallbackInterface {
public:
    static constexpr const char* kWindowClass = "TemplateLocal";
    static constexpr const char* kWindowTitle = "TemplateCustomUI";

    // Throws the system error code (uint32_t) when the window class cannot be registered.
    explicit CTemplateCustomUI(ITemplateProcess* process);
    ~CTemplateCustomUI() override;

    bool registerWindowClass() override;
    // False for a null parent; throws the system error code when the window cannot be made.
    bool open(void* parent, int32_t y) override;
    bool close() override;
    int32_t updateControlGraphic(int32_t a, int32_t b) override { return 0; }
    void idle() override;
    void draw(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) override;
    void noOperation(int32_t, int32_t, int32_t, int32_t) override {}
    void setControlHighlight(int32_t index, int16_t on, int16_t colour) override;
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) override;

    // ---- iVSTFrameCallbackInterface ----
    void getTagAtPoint(int32_t x, int32_t y, int32_t* tag) override;
    // Kind 1: the editor's size changed; the process's view follows. Every kind answers false,
    // so the editor handles its own clicks.
    bool frameEvent(int32_t kind, int32_t value) override;

    void* getWindow() const { return window; }
    void* getParentWindow() const { return parentWindow; }
    // Custom UIs of this module that hold the window class.
    static int32_t classUsers();

private:
    // The editor frame's size (0 x 0 without a frame).
    void frameSize(int32_t& width, int32_t& height) const;
    void releaseWindowClass();

    void* moduleHandle = nullptr;
    void* parentWindow = nullptr;
    void* window = nullptr;
    uint16_t classAtom = 0;
    bool holdsClass = false;
    int32_t editorRect[4] = {}; // left, top, right, bottom
    int32_t editorWidth = 0;
    int32_t editorHeight = 0;
    AEffEditor* editor = nullptr;
    VGEditor* kitEditor = nullptr; // the same editor when it is built on our kit
};

// Makes the custom UI of a process; throws what its construction throws.
ITemplateCustomUI* createCustomUI(ITemplateProcess* process);

class CStovarkView : public CCustomView {
public:
    // The factory of the view kind "NoUIView": a new view, or null.
    static CPlugInView* Make();
    // rect: top, left, bottom, right.
    void Draw(const RTAS_Rect& rect) override;
    virtual void setCustomUI(ITemplateCustomUI* ui) { customUI = ui; }
    ITemplateCustomUI* getCustomUI() const { return customUI; }

private:
    ITemplateCustomUI* customUI = nullptr; // not owned
};
