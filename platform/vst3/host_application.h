#pragma once
// The context a host hands each plug-in object it initializes: the host's name. It makes no
// objects for the plug-in (no messages: our effects keep processor and controller in one object).
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <string>

namespace tallowmere::vst3 {

class HostApplication : public Steinberg::Vst::IHostApplication {
public:
    explicit HostApplication(std::string name) : name(std::move(name)) {}
    virtual ~HostApplication() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

private:
    RefCount refCount;
    std::string name;
};

} // namespace tallowmere::vst3
