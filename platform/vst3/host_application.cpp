/*
 * Answers host-application queries with the name given at construction and creates no objects.
 */
#include "platform/vst3/host_application.h"

#include "platform/vst3/utf16_text.h"

namespace tallowmere::vst3 {

using namespace Steinberg;

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj) {
    return queryInterfaces<Vst::IHostApplication>(this, iid, obj);
}

uint32 PLUGIN_API HostApplication::release() { return releaseReference(this, refCount); }

tresult PLUGIN_API HostApplication::getName(Vst::String128 text) {
    // The name is widened with a limit of 128 units, the size of String128.
    widenText(name.c_str(), text, 128);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj) {
    // The out pointer is cleared so the caller never reads a stale object.
    if (obj)
        *obj = nullptr;
    return kResultFalse;
}

} // namespace tallowmere::vst3
