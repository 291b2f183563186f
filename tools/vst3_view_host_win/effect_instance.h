#pragma once
// One effect of a VST3 module as a host holds it: the module loaded, the effect made through the
// factory and initialised, its controller with a component handler that records every edit the
// effect reports, and its state on request.
#include "platform/vst3/host_application.h"
#include "platform/vst3/ref_count.h"
#include "tools/vst3_host/edit_recorder.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <string>
#include <vector>

namespace tallowmere::viewhost {

using vst3host::EditRecorder;

class EffectInstance {
public:
    // Null, with `error` saying why, when the module or its effect cannot be had.
    static std::unique_ptr<EffectInstance> open(const std::string& bundle, std::string& error);
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    Steinberg::Vst::IEditController* controller() const { return editController; }
    EditRecorder& recorder() const { return *edits; }
    // The state as the host would store it in its project; empty when the effect gives none.
    std::vector<char> state() const;
    // An exported function of the module (an address inside it).
    void* moduleExport(const char* name) const { return module->exported(name); }

private:
    EffectInstance() = default;

    std::unique_ptr<vst3host::Vst3Module> module;
    Steinberg::IPtr<tallowmere::vst3::HostApplication> host;
    Steinberg::IPtr<EditRecorder> edits;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> editController;
    bool initialized = false;
};

} // namespace tallowmere::viewhost
