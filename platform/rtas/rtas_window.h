#pragma once
// The native windows a module of our RTAS layer makes inside its host's window: a window class
// registered for the module and child windows of that class. Win32 on Windows; elsewhere a
// process-wide table that behaves alike (classes per module, "class exists" on a second
// registration, child windows only of a parent and a registered class), so the same code runs
// and is tested on every platform.
#include <cstdint>

namespace rtas_window {

// System error codes the operations report.
inline constexpr uint32_t kErrorInvalidWindow = 1400;
inline constexpr uint32_t kErrorClassNotFound = 1407;
inline constexpr uint32_t kErrorClassExists = 1410;

// Registers `name` for `module` with horizontal and vertical redraw, the system's default window
// procedure, the default application icon, the arrow cursor and a black background. The class
// atom, or 0 with *error set.
uint16_t registerClass(const char* name, void* module, uint32_t* error);
bool unregisterClass(const char* name, void* module);
bool isClassRegistered(const char* name, void* module);

// A visible child window of `parent` of class `className` (registered for `module`); null with
// *error set.
void* createChild(const char* className, const char* title, void* parent, int32_t x, int32_t y, int32_t width,
                  int32_t height, void* module, uint32_t* error);
// Shows the window, invalidates it without erasing and updates it.
void showAndUpdate(void* window);
bool destroyWindow(void* window);
bool isWindow(void* window);

} // namespace rtas_window
