#include "platform/os/own_module.h"

#include <dlfcn.h>

namespace tallowmere::os {

void* ownModuleHandle() {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&ownModuleHandle), &info) ? info.dli_fbase : nullptr;
}

bool pinOwnModule() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&pinOwnModule), &info) || !info.dli_fname)
        return false;
    // Already loaded: this only marks it never to be unloaded. The reference it takes is never
    // given back.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace tallowmere::os
