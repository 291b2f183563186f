#pragma once
// Loading an RTAS module of our layer the way a host does: load the binary, take its entry
// points, open it with the host's library routines and reach its group. Unloading closes it
// first. The host's routines record what the module asked of them.
#include "platform/rtas/rtas_exports.h"

#include <memory>
#include <string>
#include <vector>

namespace tallowmere::rtashost {

// A graphics port of the host: what its services answer for it.
struct HostPort {
    void* nativeWindow = nullptr;
    int16_t originVertical = 0;
    int16_t originHorizontal = 0;
};

// What the host's library routines received and answer (process-wide, as the routines are).
struct HostLibraryLog {
    std::vector<RTAS_ViewSizeToken> tokens;
    unsigned char keys[16] = {};
};
HostLibraryLog& hostLibraryLog();
// The routines, for a module of our layer; ports are HostPort records.
const RTAS_HostLibrary& hostLibrary();

class RtasModule {
public:
    // Null, with `error` saying why, when the module cannot be loaded, lacks an entry point or
    // its open fails (the code is in `error`).
    static std::unique_ptr<RtasModule> load(const std::string& path, std::string& error);
    ~RtasModule();
    RtasModule(const RtasModule&) = delete;
    RtasModule& operator=(const RtasModule&) = delete;

    CEffectGroup* group() const { return descriptor ? descriptor->getGroup() : nullptr; }
    void* exported(const char* name) const;

    WinPlugInOpenProc open = nullptr;
    WinPlugInCloseProc close = nullptr;
    PI_GetRoutineDescriptorProc routines = nullptr;
    NewPlugInProc newPlugIn = nullptr;

private:
    RtasModule() = default;
    void* handle = nullptr;
    bool opened = false;
    const RTAS_RoutineDescriptor* descriptor = nullptr;
};

} // namespace tallowmere::rtashost
