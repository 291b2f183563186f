#pragma once
// The frame callback between the editor and a host adapter: which parameter lies under a point,
// and frame events. Kind 0: the mouse went down on the control whose tag is value; true means
// the receiver took the click and the editor must not handle it. Kind 1: the editor's size
// changed; receivers read the new size from the editor.
#include <cstdint>

class iVSTFrameCallbackInterface {
public:
    virtual ~iVSTFrameCallbackInterface() = default;
    // Stores the tag of the control under (x, y) (frame coordinates); the default finds none.
    virtual void getTagAtPoint(int32_t x, int32_t y, int32_t* tag) {
        if (tag)
            *tag = -1;
    }
    virtual bool frameEvent(int32_t kind, int32_t value) = 0;
};
