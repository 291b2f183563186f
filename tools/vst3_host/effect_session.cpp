/*
 * Builds and tears down an EffectSession. open() loads the module, makes a host context, creates
 * and initialises the factory's first class, reaches its controller through the same object and
 * installs an EditRecorder as its handler. The destructor undoes this in reverse order, and
 * state() saves the component's state to memory.
 */
#include "tools/vst3_host/effect_session.h"

#include "platform/vst3/memory_stream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::vst3host {

IPtr<IComponent> makeInitialisedComponent(IPluginFactory* factory, FUnknown* host, const std::string& bundle,
                                          std::string& error) {
    PClassInfo info;
    if (factory->countClasses() < 1 || factory->getClassInfo(0, &info) != kResultOk) {
        error = bundle + ": the module offers no class";
        return nullptr;
    }
    IComponent* made = nullptr;
    if (factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&made)) != kResultOk || !made) {
        error = bundle + ": the effect could not be made";
        return nullptr;
    }
    // owned() adopts the reference that createInstance returned, so the component is released once
    // when component goes.
    IPtr<IComponent> component = owned(made);
    // A failed initialise returns null, which releases the component without calling terminate.
    if (component->initialize(host) != kResultOk) {
        error = bundle + ": the effect did not initialise";
        return nullptr;
    }
    return component;
}

std::unique_ptr<EffectSession> EffectSession::open(const std::string& bundle, const std::string& hostName,
                                                   std::string& error) {
    std::unique_ptr<EffectSession> session(new EffectSession);
    session->module = Vst3Module::load(bundle, error);
    if (!session->module)
        return nullptr;
    session->host = owned(new tallowmere::vst3::HostApplication(hostName));
    session->component = makeInitialisedComponent(session->module->factory(), session->host, bundle, error);
    if (!session->component)
        return nullptr;
    // The controller is queried from the component object itself, so an effect whose controller is
    // a separate class fails here.
    session->controller = FUnknownPtr<IEditController>(session->component);
    if (!session->controller) {
        error = bundle + ": the effect has no controller of its own";
        return nullptr;
    }
    session->edits = owned(new EditRecorder);
    session->controller->setComponentHandler(session->edits);
    return session;
}

EffectSession::~EffectSession() {
    // The handler is detached before terminate, so the effect holds no reference to the recorder
    // while it shuts down.
    if (controller)
        controller->setComponentHandler(nullptr);
    controller = nullptr;
    if (component)
        component->terminate();
    component = nullptr;
    // The module is unloaded after this, when every object of it has been released.
}

IPtr<IPlugView> EffectSession::createView() { return owned(controller->createView(ViewType::kEditor)); }

std::vector<char> EffectSession::state() const {
    IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream);
    // A failing getState gives an empty vector, as does a state of no bytes.
    if (component->getState(stream) != kResultOk)
        return {};
    return stream->bytes();
}

} // namespace tallowmere::vst3host
