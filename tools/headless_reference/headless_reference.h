#pragma once
// The product editor drawn without a display for a given effect state: an effect of this
// executable's own (its own copy of the editor code and resources), given the state the module
// reported, opened into the headless window system. What the module's window shows must be the
// same picture (the Windows and Linux view hosts compare them).
#include "platform/vstgui/cbitmap.h"

#include <memory>
#include <string>
#include <vector>

namespace tallowmere::viewhost {

// The editor's picture for the effect state `chunk` (a host chunk as the module's getState
// writes it, including the editor's view settings); null, with `error` saying why, when it
// cannot be drawn.
std::unique_ptr<CBitmap> drawHeadless(const std::vector<char>& chunk, std::string& error);

} // namespace tallowmere::viewhost
