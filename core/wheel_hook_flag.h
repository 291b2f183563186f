#pragma once
// Whether the editor's frame windows may install their mouse-wheel hook. The flag lives with the
// core because the core's construction switches it off for a host that delivers wheel turns to
// the editor itself; the editor framework reads it. Nothing switches it back on.

namespace tallowmere {

bool wheelHookEnabled();
void disableWheelHook();

} // namespace tallowmere
