#pragma once
// What the RTAS module adds to the procedure of its editor's frame windows. Owner-draw requests
// (WM_DRAWITEM, WM_MEASUREITEM) go unchanged to the frame window's top-level ancestor, the host's
// window, and are then answered by the default window procedure. A mouse button press or double
// click made while the host's key map holds both keys of its own click (key codes 55 and 59) goes
// to that ancestor too, at the same place in its client area, and the editor never sees it;
// without both keys it is the editor's as before.
//
// Threads: the user-interface thread that owns the frame windows.

namespace rtas_frame {

inline constexpr int kHostClickKeys[2] = {55, 59};

// Whether the host's key map shows both keys of the host's own click held; false for a host that
// gives no key map.
bool hostTakesClick();

// Adds the forwarding to this module's frame windows (Windows; elsewhere there are no frame
// windows of the system's, and this does nothing). Installing again changes nothing.
void installFrameWindowForwarding();

} // namespace rtas_frame
