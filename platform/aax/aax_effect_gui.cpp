/*
 * Counts GUI objects for the module from construction to destruction, deletes the object when its
 * atomic reference count falls to zero, and reads the secondary mouse button on Windows.
 */
#include "platform/aax/aax_effect_gui.h"

#include "platform/aax/aax_module.h"

#ifdef _WIN32
#include <windows.h>
#endif

AAX_CEffectGUI::AAX_CEffectGUI() { aax_module::objectMade(); }

AAX_CEffectGUI::~AAX_CEffectGUI() { aax_module::objectGone(); }

uint32_t AAX_CEffectGUI::AddRef() { return references.fetch_add(1) + 1; }

uint32_t AAX_CEffectGUI::Release() {
    const uint32_t left = references.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

bool AAX_SecondaryMouseButtonDown() {
#ifdef _WIN32
    // With swapped buttons the left key is the secondary one; bit 0x8000 is set while the key is
    // held.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_LBUTTON : VK_RBUTTON;
    return (GetAsyncKeyState(button) & 0x8000) != 0;
#else
    return false;
#endif
}
