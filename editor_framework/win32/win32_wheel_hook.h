#pragma once
// The Windows side of the wheel hook: a per-thread mouse hook (WH_MOUSE) installed with the
// module instance the GUI kit's windows use, and wheel turns handed to the kit's frame window
// procedure directly. Built only for Windows.
#if defined(_WIN32)
#include "editor_framework/wheel_hook.h"

#include <windows.h>

namespace tallowmere {

class CWin32WheelHookSystem : public WheelHookSystem {
public:
    void* installHook() override;
    void removeHook(void* hook) override;
    void* windowAt(const CPoint& screen) override;
    void deliverWheel(void* window, std::uint32_t mouseData, const CPoint& screen) override;
};

} // namespace tallowmere

// The hook procedure: a wheel message over a frame window of the process goes to that window and
// is swallowed (answer -1); everything else goes on to the next hook.
LRESULT CALLBACK wheelHookProc(int code, WPARAM message, LPARAM record);
#endif
