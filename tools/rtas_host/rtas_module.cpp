/*
 * Loads an RTAS module and supplies the host library routines it is opened with. The routines are
 * process-wide functions that write what they receive into one static log guarded by logMutex.
 * load() takes four exports, opens the module with those routines and checks its routine
 * descriptor. The destructor then closes and unloads the module in reverse order.
 */
#include "tools/rtas_host/rtas_module.h"

#include "tools/host_calls/module_calls.h"
#include "tools/module_loading/shared_library.h"

#include <cstring>
#include <mutex>

namespace tallowmere::rtashost {

using modules::closeLibrary;
using modules::librarySymbol;
using modules::openLibrary;
using modules::takeExport;

namespace {

std::mutex logMutex;

int32_t dispatchToken(void* token) {
    hostcalls::FromModule call("dispatchToken");
    // A null token is answered with -1 and not logged. Otherwise the token's bytes are copied into
    // the log.
    if (!token)
        return -1;
    std::lock_guard lock(logMutex);
    RTAS_ViewSizeToken copy;
    std::memcpy(&copy, token, sizeof copy);
    hostLibraryLog().tokens.push_back(copy);
    return 0;
}

void portOrigin(void* port, int16_t* vertical, int16_t* horizontal) {
    // A null port answers an origin of 0, 0 and no window.
    const auto* p = static_cast<const HostPort*>(port);
    *vertical = p ? p->originVertical : 0;
    *horizontal = p ? p->originHorizontal : 0;
}

void* portNativeWindow(void* port) {
    const auto* p = static_cast<const HostPort*>(port);
    return p ? p->nativeWindow : nullptr;
}

void keyMap(unsigned char keys[16]) {
    std::lock_guard lock(logMutex);
    std::memcpy(keys, hostLibraryLog().keys, 16);
}

} // namespace

HostLibraryLog& hostLibraryLog() {
    static HostLibraryLog log;
    return log;
}

const RTAS_HostLibrary& hostLibrary() {
    // The first field is the table's own size.
    static const RTAS_HostLibrary library{sizeof(RTAS_HostLibrary), &dispatchToken, &portOrigin, &portNativeWindow,
                                          &keyMap};
    return library;
}

std::unique_ptr<RtasModule> RtasModule::load(const std::string& path, std::string& error) {
    std::unique_ptr<RtasModule> module(new RtasModule);
    module->handle = openLibrary(path, error);
    if (!module->handle)
        return nullptr;
    RtasModule& m = *module;
    if (!takeExport(m.handle, "WinPlugInOpen", m.open, error) ||
        !takeExport(m.handle, "WinPlugInClose", m.close, error) ||
        !takeExport(m.handle, "_PI_GetRoutineDescriptor", m.routines, error) ||
        !takeExport(m.handle, "NewPlugIn", m.newPlugIn, error))
        return nullptr; // the destructor unloads it
    RTAS_Result opened = kRTAS_ErrGeneric;
    {
        hostcalls::IntoModule call("WinPlugInOpen and the routine descriptor");
        opened = m.open(&hostLibrary());
    }
    if (opened != kRTAS_NoErr) {
        error = path + ": opening the module answered " + std::to_string(opened);
        return nullptr;
    }
    // opened is set right after a successful open, so a descriptor failure below still reaches
    // close() in the destructor.
    m.opened = true;
    m.descriptor = m.routines();
    // The descriptor must report a size of at least this host's struct and must have a group
    // getter, since group() calls getGroup.
    if (!m.descriptor || m.descriptor->size < sizeof(RTAS_RoutineDescriptor) || !m.descriptor->getGroup) {
        error = path + ": the module gives no routine descriptor";
        return nullptr;
    }
    return module;
}

void* RtasModule::exported(const char* name) const { return handle ? librarySymbol(handle, name) : nullptr; }

RtasModule::~RtasModule() {
    if (!handle)
        return;
    // Close runs only for a module whose open succeeded, and it always runs before the library is
    // unloaded.
    if (opened) {
        hostcalls::IntoModule call("WinPlugInClose");
        close();
    }
    closeLibrary(handle);
}

} // namespace tallowmere::rtashost
