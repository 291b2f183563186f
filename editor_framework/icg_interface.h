#pragma once
// What the editor's control registry needs of a container of ours: its child list, walked from
// the first entry.
#include "platform/vstgui/cview_container.h"

class iCGinterface {
public:
    virtual ~iCGinterface() = default;
    virtual CCView* getFirstChildEntry() = 0;
};
