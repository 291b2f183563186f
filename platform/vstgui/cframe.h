#pragma once
// The root container of an editor. It opens its own window in the parent window through the
// window system (a headless window when there is no parent), composes dirty views into its frame
// buffer at idle and hands the changed parts to the window. Window backends feed events in
// through the platform entry points below; the frame routes them to views, keeps the focus view
// and a modal view (open popups), and tracks the views under the pointer for enter and exit
// events. Deleting the frame releases every view.
#include "platform/vstgui/cview_container.h"

#include <memory>
#include <vector>

class CPlatformWindow;
class VSTGUIEditorInterface;

class CFrame : public CViewContainer {
public:
    // size: the frame's rectangle (its left and top are taken as 0).
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    VSTGUIEditorInterface* getEditor() const { return pEditor; }
    // The parent window given at construction.
    void* getSystemWindow() const { return pSystemWindow; }
    // The frame's own window (never null).
    CPlatformWindow* getPlatformWindow() const { return window.get(); }
    CFrame* getFrame() const override { return const_cast<CFrame*>(this); }

    bool setSize(CCoord width, CCoord height);
    // Redraws what is dirty or invalid into the frame buffer and shows it.
    virtual void idle();
    // Marks a rectangle (frame coordinates) for the next idle.
    void invalidRect(const CRect& rect);
    // The composed picture: frame-sized, the raster's pixel order.
    CBitmap* getBackBuffer() const { return backBuffer; }

    CView* getFocusView() const { return focusView; }
    // The old focus view is told with looseFocus.
    virtual void setFocusView(CView* view);
    // While set, every mouse and key event goes to this view first (popups).
    CView* getModalView() const { return modalView; }
    void setModalView(CView* view) { modalView = view; }

    // To the modal view, else the focus view: 1 handled, -1 not.
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    virtual int32_t onKeyUp(VstKeyCode& keyCode);
    // Not while a view holds the mouse; then as wheelToFocusOrChild.
    bool onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) override;

    bool isTypeOf(const char* type) const override;

    // Entry points for window backends, frame coordinates. A press answered with kMouseEventHandled
    // gets the following move and up events; one answered 3 (or not handled) gets none.
    void platformMouseDown(const CPoint& where, CButtonState buttons);
    void platformMouseMoved(const CPoint& where, CButtonState buttons);
    void platformMouseUp(const CPoint& where, CButtonState buttons);
    // The pointer left the window.
    void platformMouseExited();
    bool platformWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons);
    // Where the backend last saw the pointer (frame coordinates; (-1, -1) once it left the
    // window) and the buttons then held: a host that hands over a wheel turn without a position
    // means the pointer's.
    CPoint getCurrentMouseLocation() const { return pointer; }
    CButtonState getCurrentMouseButtons() const { return pointerButtons; }
    int32_t platformKeyDown(VstKeyCode& keyCode);
    int32_t platformKeyUp(VstKeyCode& keyCode);
    // The frame's window became the active window (true) or stopped being it (false). Nothing in
    // the kit depends on it; the editor's frame watches it for its wheel hook.
    virtual void platformActivated(bool active) {}

    // A view leaves the tree: it is no longer focus, modal, mouse target or under the pointer.
    void onViewRemoved(CView* view);

protected:
    // The wheel goes to the focus view when there is one, else to the direct child under the
    // point (containers pass it on themselves); false when there is none.
    bool wheelToFocusOrChild(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons);

private:
    void updateMouseOver(const CPoint& where, CButtonState buttons);

    void* pSystemWindow = nullptr;
    VSTGUIEditorInterface* pEditor = nullptr;
    std::unique_ptr<CPlatformWindow> window;
    CBitmap* backBuffer = nullptr;
    std::vector<CRect> invalidRects;
    CView* focusView = nullptr;
    CView* modalView = nullptr;
    CView* mouseTarget = nullptr;       // gets move and up events of the current press
    std::vector<CView*> mouseOverViews; // from the frame's child down to the deepest view
    bool inIdle = false;
    CPoint pointer{-1, -1};
    CButtonState pointerButtons = 0;
};
