#pragma once
// One effect of a VST3 module as a host holds it: the module loaded, the effect made through the
// factory and initialised, its controller with a component handler that records every edit the
// effect reports, and its state on request.
#include "platform/vst3/host_application.h"
#include "platform/vst3/ref_count.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <string>
#include <vector>

namespace tallowmere::viewhost {

// What the effect told its host, in order.
class EditRecorder : public Steinberg::Vst::IComponentHandler {
public:
    struct Edit {
        enum Kind { kBegin, kPerform, kEnd } kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    EditRecorder() = default;
    virtual ~EditRecorder() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    const std::vector<Edit>& edits() const { return list; }
    // True when the edits of `id` form whole gestures: begin, performs, end, and at least one.
    bool wholeGesturesOf(Steinberg::Vst::ParamID id) const;
    // How many gestures of `id` began.
    int gesturesBegunOf(Steinberg::Vst::ParamID id) const;
    // The value of the last perform of `id`; -1 when there was none.
    Steinberg::Vst::ParamValue lastValueOf(Steinberg::Vst::ParamID id) const;

private:
    tallowmere::vst3::RefCount refCount;
    std::vector<Edit> list;
};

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
