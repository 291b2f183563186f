/*
 * Builds one effect instance from a module: it loads the module, creates the factory's first class
 * as a component, initializes it with a host context, and reaches the edit controller through that
 * same object. Failure at any step returns null with error set, and the destructor then undoes
 * only what succeeded.
 */
#include "tools/vst3_view_host/view_host_session.h"

#include "platform/vst3/host_application.h"
#include "platform/vst3/memory_stream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::vst3host {

std::unique_ptr<ViewHostSession> ViewHostSession::open(const std::string& bundle, std::string& error) {
    std::unique_ptr<ViewHostSession> session(new ViewHostSession);
    session->module = Vst3Module::load(bundle, error);
    if (!session->module)
        return nullptr;
    IPluginFactory* factory = session->module->factory();
    PClassInfo info;
    IComponent* made = nullptr;
    // Only class index 0 is tried, whatever the factory lists after it.
    if (factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&made)) != kResultOk || !made) {
        error = "the factory made no component";
        return nullptr;
    }
    session->component = owned(made);
    IPtr<FUnknown> host = owned(static_cast<FUnknown*>(new tallowmere::vst3::HostApplication("Tallowmere view host")));
    if (session->component->initialize(host) != kResultOk) {
        error = "the component did not initialize";
        // Cleared so that the destructor does not terminate a component whose initialize failed.
        session->component = nullptr;
        return nullptr;
    }
    // The controller is queried from the component object itself, so only an effect whose
    // component is also its edit controller opens here.
    session->controller = FUnknownPtr<IEditController>(session->component);
    if (!session->controller) {
        error = "the component is no edit controller";
        session->component->terminate();
        session->component = nullptr;
        return nullptr;
    }
    session->edits = owned(new EditRecorder);
    // From here on, edits the editor sends go to the recorder.
    session->controller->setComponentHandler(session->edits);
    return session;
}

ViewHostSession::~ViewHostSession() {
    if (controller)
        controller->setComponentHandler(nullptr);
    // Cleared in the body because module, declared last, is the first member destroyed, and the
    // plug-in's objects must be gone before its library closes.
    controller = nullptr;
    if (component)
        component->terminate();
    component = nullptr;
}

// owned() because createView hands back a reference the caller must release.
IPtr<IPlugView> ViewHostSession::createView() { return owned(controller->createView(ViewType::kEditor)); }

std::vector<char> ViewHostSession::state() {
    IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream);
    if (component->getState(stream) != kResultOk)
        return {};
    // A failed getState gives an empty vector, which cannot be told apart from an empty state.
    return stream->bytes();
}

} // namespace tallowmere::vst3host
