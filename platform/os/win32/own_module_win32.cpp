/*
 * Finds the module that holds this code by asking Windows which module contains the address of a
 * static object of its own.
 */
#include "platform/os/own_module.h"

#include <windows.h>

namespace tallowmere::os {
namespace {

HMODULE moduleOfThisCode(DWORD flags) {
    static const char anchor = 0; // any address inside this module
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags, reinterpret_cast<LPCWSTR>(&anchor),
                            &module))
        return nullptr;
    return module;
}

} // namespace

void* ownModuleHandle() { return moduleOfThisCode(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT); }

// Flags of zero add a reference, which the caller must release, for example with FreeLibrary.
void* referenceOwnModule() { return moduleOfThisCode(0); }

} // namespace tallowmere::os
