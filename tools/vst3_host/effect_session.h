#pragma once
// One effect of a VST3 module as a host holds it: the module loaded, the effect made through the
// factory and initialised with a host context, and its controller with a component handler that
// records every edit the effect reports. The test hosts hold their effects so; the render tool
// makes its own through makeInitialisedComponent().
#include "platform/vst3/host_application.h"
#include "tools/vst3_host/edit_recorder.h"
#include "tools/vst3_host/host_ptr.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <string>
#include <vector>

namespace tallowmere::vst3host {

// The first class of the module's factory made as a component and initialised with `host`. Null,
// with `error` saying why (after the name `bundle`), when the module offers no class or the
// effect cannot be made or initialised.
Steinberg::IPtr<Steinberg::Vst::IComponent> makeInitialisedComponent(Steinberg::IPluginFactory* factory,
                                                                     Steinberg::FUnknown* host,
                                                                     const std::string& bundle, std::string& error);

class EffectSession {
public:
    // The module's first class, initialised with a host context named `hostName`; null with
    // `error` saying why it failed.
    static std::unique_ptr<EffectSession> open(const std::string& bundle, const std::string& hostName,
                                               std::string& error);
    // Terminates the effect and then unloads the module (views must be released first).
    ~EffectSession();
    EffectSession(const EffectSession&) = delete;
    EffectSession& operator=(const EffectSession&) = delete;

    // The editor's view as hosts ask for it; null when the effect has none.
    Steinberg::IPtr<Steinberg::IPlugView> createView();
    // The component's state as a host saves it in its project; empty when the effect gives none.
    std::vector<char> state() const;
    // An exported function of the module (an address inside it).
    void* moduleExport(const char* name) const { return module->exported(name); }

    // Null when taken down by hand (terminated) before the session ends. Every call through
    // these is the host's call into the effect (host_ptr.h).
    HostPtr<Steinberg::Vst::IComponent> component;
    // A single-component effect: the same object as the component.
    HostPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<EditRecorder> edits;

private:
    EffectSession() = default;

    std::unique_ptr<Vst3Module> module;
    Steinberg::IPtr<tallowmere::vst3::HostApplication> host;
};

} // namespace tallowmere::vst3host
