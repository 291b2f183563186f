#pragma once
// The RTAS adapter in process: the group made by NewPlugIn, processes made from its types and
// hosted by the test host's objects, and the effect behind a process.
#include "adapters/rtas/stovark_process.h"
#include "core/plug.h"
#include "platform/rtas/rtas_exports.h"
#include "platform/rtas/rtas_group.h"
#include "tools/rtas_host/rtas_instance.h"

#include <memory>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace rtastest {

inline CEffectGroup& group() {
    static const RTAS_Result made = [] {
        // What opening the module does: the host's routines and a module handle (the test
        // executable's own here), for which the window class is registered.
        RTAS_SetHostLibrary(&tallowmere::rtashost::hostLibrary());
#ifdef _WIN32
        RTAS_SetModuleHandle(GetModuleHandleW(nullptr));
#else
        static int module = 0;
        RTAS_SetModuleHandle(&module);
#endif
        return NewPlugIn(nullptr);
    }();
    if (made != kRTAS_NoErr || !RTAS_PlugInGroup())
        throw std::runtime_error("no group");
    return *RTAS_PlugInGroup();
}

inline std::unique_ptr<tallowmere::rtashost::HostProcess> makeProcess(const char (&code)[5], int32_t rate = 48000) {
    CEffectGroup& g = group();
    for (int32_t i = 0; i < g.GetNumEffectTypes(); ++i) {
        if (g.GetEffectType(i)->GetTypeID() == RTAS_FourCC(code)) {
            std::string error;
            auto made = tallowmere::rtashost::HostProcess::create(*g.GetEffectType(i), rate, error);
            if (!made)
                throw std::runtime_error(error);
            return made;
        }
    }
    throw std::runtime_error(std::string("no type ") + code);
}

inline CStovarkProcess& adapterOf(tallowmere::rtashost::HostProcess& h) {
    return dynamic_cast<CStovarkProcess&>(h.process());
}

inline Plug& coreOf(tallowmere::rtashost::HostProcess& h) { return *adapterOf(h).getCore(); }

} // namespace rtastest
