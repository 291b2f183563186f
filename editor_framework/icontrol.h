#pragma once
// A value-carrying thing that is not a kit control (pages and parameter boxes are containers that
// carry a value too). The editor's registry reaches it through an iControlWrapper.
#include "platform/vstgui/crect.h"

#include <cstdint>

class CBitmap;

class iControl {
public:
    explicit iControl(int32_t tag = -1, const CRect& size = CRect(), float value = 0.0f)
        : tag(tag),
          value(value),
          size(size) {}
    virtual ~iControl() = default;

    virtual int32_t getTag() const { return tag; }
    virtual float getValue() const { return value; }
    virtual void setValue(float val) { value = val; }
    virtual void setDirty(bool val) {}
    virtual void setViewSize(const CRect& rect, bool invalidate) {}
    virtual void setMouseableArea(const CRect& rect) {}
    virtual void setBackground(CBitmap* background) {}
    virtual CRect getViewSize() const { return size; }

protected:
    int32_t tag;
    float value;
    CRect size;
};
