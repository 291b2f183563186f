#pragma once
// The base of an effect whose one object is at once the host's component, audio processor and
// edit controller. It answers the three interfaces (and their bases), keeps the bus lists, the
// process setup, the host context and the component handler, and forwards edits to the
// handler. Operations a subclass must give meaning to answer "not implemented" or "false" here.
//
// Threads. The host sets up, saves and restores on its user-interface thread and processes on its
// audio thread. Restart requests may be sent from another thread of the effect while the host
// installs or drops its handler, so the handler is a SharedHostPtr, and there is one holder of it:
// a subclass shares that holder with whatever carries its requests to the host, so a request is
// checked against the very handler it is delivered to. Nothing here is called from process().
#include "platform/vst3/bus_list.h"
#include "platform/vst3/parameter_container.h"
#include "platform/vst3/ref_count.h"
#include "platform/vst3/shared_host_ptr.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>

class SingleComponentEffect : public Steinberg::Vst::IComponent,
                              public Steinberg::Vst::IAudioProcessor,
                              public Steinberg::Vst::IEditController {
public:
    SingleComponentEffect();
    virtual ~SingleComponentEffect();
    SingleComponentEffect(const SingleComponentEffect&) = delete;
    SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

    // ---- FUnknown ----
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // ---- IPluginBase (shared by the component and the controller) ----
    // Keeps the host context (kResultFalse when one is already held).
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    // Empties the parameters and the buses, drops the handler and the context.
    Steinberg::tresult PLUGIN_API terminate() override;

    // ---- IComponent ----
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    // Component and controller state are the same bytes in a single-component effect.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // ---- IAudioProcessor ----
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // ---- IEditController (over the parameter container) ----
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // A restart request to the host's component handler; kResultFalse without one.
    virtual Steinberg::tresult restartComponent(Steinberg::int32 flags);

    using HandlerHolder = tallowmere::vst3::SharedHostPtr<Steinberg::Vst::IComponentHandler>;

protected:
    // The handler with a reference held for the caller (null when the host gave none).
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> componentHandler() const;
    // The holder itself, for what delivers to the host from other threads and may outlive this
    // object.
    const std::shared_ptr<HandlerHolder>& sharedComponentHandler() const { return handler; }
    Steinberg::FUnknown* getHostContext() const { return hostContext; }
    tallowmere::vst3::BusList* busList(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir);
    void removeAudioBuses();
    void removeEventBuses();

    tallowmere::vst3::BusList audioInputs{Steinberg::Vst::kAudio, Steinberg::Vst::kInput};
    tallowmere::vst3::BusList audioOutputs{Steinberg::Vst::kAudio, Steinberg::Vst::kOutput};
    tallowmere::vst3::BusList eventInputs{Steinberg::Vst::kEvent, Steinberg::Vst::kInput};
    tallowmere::vst3::BusList eventOutputs{Steinberg::Vst::kEvent, Steinberg::Vst::kOutput};
    Steinberg::Vst::ProcessSetup processSetup{};
    tallowmere::vst3::ParameterContainer parameters;

private:
    tallowmere::vst3::RefCount refCount;
    Steinberg::IPtr<Steinberg::FUnknown> hostContext;
    const std::shared_ptr<HandlerHolder> handler = std::make_shared<HandlerHolder>();
};
