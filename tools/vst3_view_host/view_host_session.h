#pragma once
// One instance of a VST3 module's effect as a host holds it while showing its editor: made
// through the factory, initialized with a host context, and a component handler that records the
// edits the editor sends.
#include "platform/vst3/ref_count.h"
#include "tools/vst3_host/edit_recorder.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <string>
#include <vector>

namespace tallowmere::vst3host {

class ViewHostSession {
public:
    // The module's first class, initialized; null with `error` saying why it failed.
    static std::unique_ptr<ViewHostSession> open(const std::string& bundle, std::string& error);
    // Terminates the instance and unloads the module (views must be released first).
    ~ViewHostSession();
    ViewHostSession(const ViewHostSession&) = delete;
    ViewHostSession& operator=(const ViewHostSession&) = delete;

    // The editor's view as hosts ask for it; null when the effect has none.
    Steinberg::IPtr<Steinberg::IPlugView> createView();
    // The component's state as a host saves it.
    std::vector<char> state();

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<EditRecorder> edits;

private:
    ViewHostSession() = default;

    std::unique_ptr<Vst3Module> module;
};

} // namespace tallowmere::vst3host
