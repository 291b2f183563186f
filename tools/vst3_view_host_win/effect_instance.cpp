/*
 * Makes one effect from a VST3 module and takes it down again in reverse order. open() loads the
 * module, makes the factory's class 0 as an IComponent, initialises it with a host application,
 * takes the edit controller from the same object and gives that controller a recorder of edits. On
 * each failure it returns null with the bundle path in `error`, and the partly built instance is
 * destroyed on the way out. The destructor undoes only the steps that were done.
 */
#include "tools/vst3_view_host_win/effect_instance.h"

#include "platform/vst3/memory_stream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::viewhost {

std::unique_ptr<EffectInstance> EffectInstance::open(const std::string& bundle, std::string& error) {
    std::unique_ptr<EffectInstance> effect(new EffectInstance);
    effect->module = vst3host::Vst3Module::load(bundle, error);
    if (!effect->module)
        return nullptr;
    IPluginFactory* factory = effect->module->factory();
    PClassInfo info;
    // Only class 0 is used, so a module with several classes gives its first.
    if (factory->countClasses() < 1 || factory->getClassInfo(0, &info) != kResultOk) {
        error = bundle + ": the module offers no class";
        return nullptr;
    }
    IComponent* made = nullptr;
    if (factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&made)) != kResultOk || !made) {
        error = bundle + ": the effect could not be made";
        return nullptr;
    }
    // owned() adopts the reference that createInstance handed out, so the IPtr adds none of its
    // own.
    effect->component = owned(made);
    effect->host = owned(new tallowmere::vst3::HostApplication("tallowmere-vst3-view-host-win"));
    if (effect->component->initialize(effect->host) != kResultOk) {
        error = bundle + ": the effect did not initialise";
        return nullptr;
    }
    // This is set only once initialize() succeeded, so the destructor calls terminate() only for
    // an initialised component.
    effect->initialized = true;
    // A single-component effect: the controller is the same object.
    effect->editController = FUnknownPtr<IEditController>(effect->component);
    if (!effect->editController) {
        error = bundle + ": the effect has no controller of its own";
        return nullptr;
    }
    effect->edits = owned(new EditRecorder);
    effect->editController->setComponentHandler(effect->edits);
    return effect;
}

EffectInstance::~EffectInstance() {
    if (editController)
        editController->setComponentHandler(nullptr);
    editController = nullptr;
    if (component && initialized)
        component->terminate();
    component = nullptr;
    // The module goes last: every object of it has been released.
}

std::vector<char> EffectInstance::state() const {
    IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream);
    // A failed getState() also gives an empty vector, so callers cannot tell it apart from an
    // empty state.
    if (component->getState(stream) != kResultOk)
        return {};
    return stream->bytes();
}

} // namespace tallowmere::viewhost
