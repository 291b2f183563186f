#pragma once
// The kit's view: a rectangle in its parent container's coordinates, the parent, an optional
// background bitmap, and the drawing, mouse, wheel, key and focus operations that subclasses
// override. Views are reference-counted: a container takes the reference its creator hands over
// and releases it when the view is removed.
//
// A hidden (not visible) view never draws, hit-tests or receives events.
#include "platform/vst2/vst_records.h"
#include "platform/vstgui/cmouse_event.h"
#include "platform/vstgui/crect.h"
#include "platform/vstgui/creference_counter.h"

class CBitmap;
class CDrawContext;
class CFrame;

class CView : public CReferenceCounter {
public:
    explicit CView(const CRect& size);
    // For newCopy: geometry, flags and background (with a reference of its own); not the parent,
    // frame or attached state.
    CView(const CView& other);
    ~CView() override;

    // Drawing. drawRect draws the part of the view inside updateRect (parent coordinates); the
    // default draws the whole view.
    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool isDirty() const { return bDirty; }
    virtual void setDirty(bool val = true) { bDirty = val; }
    // Asks the frame to redraw the view's rectangle at its next idle.
    virtual void invalid();

    // Mouse, in the parent container's coordinates. The defaults do nothing and answer not
    // implemented (false for the wheel).
    virtual CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons);
    virtual CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons);
    virtual CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons);
    virtual CMouseEventResult onMouseEntered(const CPoint& where, CButtonState buttons);
    virtual CMouseEventResult onMouseExited(const CPoint& where, CButtonState buttons);
    // distance in notches (positive: away from the user / to the right).
    virtual bool onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons);
    // The default passes the wheel on as the vertical axis.
    virtual bool onWheel(const CPoint& where, float distance, CButtonState buttons);
    // Keys reach the frame's focus view: 1 handled, -1 not handled.
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    virtual int32_t onKeyUp(VstKeyCode& keyCode);
    // Inside the mouseable area, right and bottom edges excluded.
    virtual bool hitTest(const CPoint& where, CButtonState buttons = 0);

    // Geometry.
    const CRect& getViewSize() const { return size; }
    void getViewSize(CRect& rect) const { rect = size; }
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    const CRect& getMouseableArea() const { return mouseableArea; }
    void getMouseableArea(CRect& rect) const { rect = mouseableArea; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }
    // Points between this view's parent coordinates and the frame's.
    CPoint localToFrame(const CPoint& p) const;
    CPoint frameToLocal(const CPoint& p) const;
    // The view's rectangle in frame coordinates.
    CRect getFrameRect() const;

    // State.
    virtual void setVisible(bool visible);
    bool isVisible() const { return bVisible; }
    virtual void setMouseEnabled(bool enabled) { bMouseEnabled = enabled; }
    bool getMouseEnabled() const { return bMouseEnabled; }
    virtual void setTransparency(bool transparent) { bTransparencyEnabled = transparent; }
    bool getTransparency() const { return bTransparencyEnabled; }

    // The view takes a reference on the new background and drops the one on the old.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

    // Tree. attached and removed are called by the container; they answer true when done.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return bIsAttached; }
    CView* getParentView() const { return pParentView; }
    void setParentView(CView* parent) { pParentView = parent; }
    virtual CFrame* getFrame() const { return pParentFrame; }

    // Keyboard focus: the frame calls looseFocus on the view that loses it; takeFocus asks for it.
    virtual void takeFocus();
    virtual void looseFocus();

    // Run-time type by class name ("CView" here; each class adds its own).
    virtual bool isTypeOf(const char* type) const;
    virtual CView* newCopy() const;

protected:
    CRect size;
    CRect mouseableArea;
    CView* pParentView = nullptr;
    CFrame* pParentFrame = nullptr;
    CBitmap* pBackground = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
    bool bVisible = true;
    bool bIsAttached = false;
};

// True when a and b are the same text (the kit's type names).
bool kitTypeIs(const char* a, const char* b);
