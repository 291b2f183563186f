#include "platform/os/own_module.h"

#include <dlfcn.h>

namespace tallowmere::os {

void* ownModuleHandle() {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&ownModuleHandle), &info) ? info.dli_fbase : nullptr;
}

} // namespace tallowmere::os
