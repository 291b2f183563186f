#pragma once
// Views of our RTAS layer: the tree a process hands its host for the plug-in window. A view has
// bounds, a one-byte state (1 while a port shows it) and a draw operation; a view without
// resources holds sub-views made by kind from the process-wide view registry, where a module
// registers its own kinds.
#include "platform/rtas/rtas_types.h"

#include <memory>
#include <vector>

class CPlugInView {
public:
    CPlugInView() = default;
    virtual ~CPlugInView() = default;
    CPlugInView(const CPlugInView&) = delete;
    CPlugInView& operator=(const CPlugInView&) = delete;

    virtual void SetBounds(const RTAS_Rect& rect) { bounds = rect; }
    virtual RTAS_Rect GetBounds() const { return bounds; }
    virtual void SetState(uint8_t s) { state = s; }
    virtual uint8_t GetState() const { return state; }
    // Draws the part of the view inside `rect`; nothing here.
    virtual void Draw(const RTAS_Rect& rect) {}

private:
    RTAS_Rect bounds;
    uint8_t state = 0;
};

// A view whose drawing the module does itself.
class CCustomView : public CPlugInView {};

// The root of a process's view tree: owns its sub-views and draws them.
class CNoResourceView : public CPlugInView {
public:
    // Makes a sub-view from a description "!Kind[('Name')]" through the view registry, places it
    // at (x, y) with that size and keeps it; null when the kind is unknown or its factory fails.
    virtual CPlugInView* AddView(const char* description, int16_t x, int16_t y, int16_t width, int16_t height);
    virtual int32_t GetSubViewCount() const { return static_cast<int32_t>(subViews.size()); }
    virtual CPlugInView* GetSubView(int32_t index) const;
    void Draw(const RTAS_Rect& rect) override;

private:
    std::vector<std::unique_ptr<CPlugInView>> subViews;
};

// The process-wide registry of view kinds. A factory answers a new view, or null.
using RTAS_ViewFactory = CPlugInView* (*)();
void RTAS_RegisterViewKind(const char* kind, RTAS_ViewFactory factory);
void RTAS_UnregisterViewKinds();
CPlugInView* RTAS_MakeView(const char* kind);
