/*
 * Implements one object that is at once the host's component, audio processor and edit controller,
 * with a single reference count. initialize keeps the host context, and terminate empties
 * parameters, buses, handler and context, so the object can be initialized again. Bus queries pick
 * one of four lists by media type and direction. Parameter calls go to the parameter container;
 * value-to-text conversion is the identity here, so text shows the normalised value. The component
 * handler lives in a shared holder, so restart requests read it under its lock and call it without
 * the lock.
 */
#include "platform/vst3/single_component_effect.h"

#include "platform/vst3/number_text.h"
#include "platform/vst3/utf16_text.h"

#include <cstdio>

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3::queryInterfaces;

SingleComponentEffect::SingleComponentEffect() = default;

SingleComponentEffect::~SingleComponentEffect() = default;

// ---- FUnknown ----

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj) {
    // IPluginBase is a base of both the component and the controller: answered through the
    // component, the first base, as FUnknown is.
    if (obj && FUnknownPrivate::iidEqual(iid, IPluginBase::iid))
        return queryInterfaces<IComponent>(this, FUnknown::iid, obj);
    // FUnknown is answered through IComponent, the first base.
    return queryInterfaces<IComponent, IAudioProcessor, IEditController>(this, iid, obj);
}

uint32 PLUGIN_API SingleComponentEffect::addRef() { return refCount.addRef(); }

uint32 PLUGIN_API SingleComponentEffect::release() { return tallowmere::vst3::releaseReference(this, refCount); }

// ---- IPluginBase ----

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context) {
    // A second initialize is refused while a context is held; terminate clears it, so initialize
    // works again afterwards.
    if (hostContext)
        return kResultFalse;
    hostContext = context;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::terminate() {
    parameters.removeAll();
    removeAudioBuses();
    removeEventBuses();
    // Empties the shared holder itself, so anything that kept it through sharedComponentHandler
    // finds no handler from now on.
    handler->reset();
    hostContext = nullptr;
    return kResultOk;
}

// ---- IComponent ----

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode) { return kNotImplemented; }

tallowmere::vst3::BusList* SingleComponentEffect::busList(MediaType type, BusDirection dir) {
    // Only audio and event, each with input or output, have a list; any other pair gives null, so
    // a count of 0 and kInvalidArgument elsewhere.
    if (type == kAudio)
        return dir == kInput ? &audioInputs : (dir == kOutput ? &audioOutputs : nullptr);
    if (type == kEvent)
        return dir == kInput ? &eventInputs : (dir == kOutput ? &eventOutputs : nullptr);
    return nullptr;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir) {
    const tallowmere::vst3::BusList* list = busList(type, dir);
    return list ? list->size() : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    const tallowmere::vst3::BusList* list = busList(type, dir);
    return list && list->describe(index, bus) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    tallowmere::vst3::BusList* list = busList(type, dir);
    tallowmere::vst3::Bus* bus = list ? list->at(index) : nullptr;
    if (!bus)
        return kInvalidArgument;
    // Any non-zero TBool counts as active.
    bus->active = state != 0;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool) { return kResultOk; }

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*) { return kNotImplemented; }

void SingleComponentEffect::removeAudioBuses() {
    audioInputs.clear();
    audioOutputs.clear();
}

void SingleComponentEffect::removeEventBuses() {
    eventInputs.clear();
    eventOutputs.clear();
}

// ---- IAudioProcessor ----

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) {
    // No arrangement the host proposes is taken; the buses keep the ones getBusArrangement
    // reports.
    return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    // Looks only at the audio lists; an event bus has no speaker arrangement.
    const tallowmere::vst3::BusList* list = busList(kAudio, dir);
    const tallowmere::vst3::Bus* bus = list ? list->at(index) : nullptr;
    if (!bus)
        return kInvalidArgument;
    arr = bus->arrangement;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    // Only 32-bit samples are processed; kSample64 is refused.
    return symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples() { return 0; }

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup) {
    // Kept so a subclass can read the sample rate and block size later.
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool) { return kResultOk; }

tresult PLUGIN_API SingleComponentEffect::process(ProcessData&) { return kResultOk; }

uint32 PLUGIN_API SingleComponentEffect::getTailSamples() { return kNoTail; }

// ---- IEditController ----

tresult PLUGIN_API SingleComponentEffect::setComponentState(IBStream*) { return kNotImplemented; }

int32 PLUGIN_API SingleComponentEffect::getParameterCount() { return parameters.size(); }

tresult PLUGIN_API SingleComponentEffect::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    const ParameterInfo* found = parameters.infoAt(paramIndex);
    if (!found)
        return kResultFalse;
    info = *found;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                                String128 string) {
    if (!parameters.infoOf(id))
        return kResultFalse;
    char text[128];
    // With the identity conversion, a normalised 0.5 reads as "0.500000", since %f prints six
    // decimals.
    std::snprintf(text, sizeof text, "%f", normalizedParamToPlain(id, valueNormalized));
    tallowmere::vst3::widenText(text, string, 128);
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getParamValueByString(ParamID id, TChar* string,
                                                                ParamValue& valueNormalized) {
    if (!parameters.infoOf(id))
        return kResultFalse;
    char text[128];
    tallowmere::vst3::narrowText(string, text, sizeof text);
    // The number read goes through plainParamToNormalized and is not clamped here, unlike values
    // stored through setParamNormalized.
    valueNormalized = plainParamToNormalized(id, tallowmere::vst3::readLeadingNumber(text));
    return kResultOk;
}

ParamValue PLUGIN_API SingleComponentEffect::normalizedParamToPlain(ParamID, ParamValue valueNormalized) {
    // The identity; a subclass with real units overrides this and plainParamToNormalized together
    // so they stay inverses.
    return valueNormalized;
}

ParamValue PLUGIN_API SingleComponentEffect::plainParamToNormalized(ParamID, ParamValue plainValue) {
    return plainValue;
}

// An unknown id reads as 0.
ParamValue PLUGIN_API SingleComponentEffect::getParamNormalized(ParamID id) { return parameters.value(id); }

tresult PLUGIN_API SingleComponentEffect::setParamNormalized(ParamID id, ParamValue value) {
    // The container clamps to 0..1 and refuses an unknown id or a value that is not a number.
    return parameters.setValue(id, value) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setComponentHandler(IComponentHandler* newHandler) {
    // The same handler again answers kResultTrue and leaves the holder and its reference
    // untouched.
    if (handler->get() == newHandler)
        return kResultTrue;
    // The holder drops the old handler's reference after its lock is released.
    handler->reset(newHandler);
    return kResultOk;
}

// No editor is offered for any view name.
IPlugView* PLUGIN_API SingleComponentEffect::createView(FIDString) { return nullptr; }

// ---- Requests to the host ----

IPtr<IComponentHandler> SingleComponentEffect::componentHandler() const { return handler->get(); }

tresult SingleComponentEffect::restartComponent(int32 flags) {
    // The local reference keeps the handler alive through the call even if the host's thread
    // replaces it meanwhile, and no lock is held while the host is called.
    IPtr<IComponentHandler> target = componentHandler();
    return target ? target->restartComponent(flags) : kResultFalse;
}
