#pragma once
// A host's component handler that keeps what the effect told it, in order, and answers the
// questions a test host asks of it: whole gestures, how many began, the last value sent.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <vector>

namespace tallowmere::vst3host {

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
    int restarts() const { return restartCount; }
    // True when the edits of `id` form whole gestures: begin, performs, end, and at least one.
    bool wholeGesturesOf(Steinberg::Vst::ParamID id) const;
    // How many gestures of `id` began.
    int gesturesBegunOf(Steinberg::Vst::ParamID id) const;
    // The value of the last perform of `id`; -1 when there was none.
    Steinberg::Vst::ParamValue lastValueOf(Steinberg::Vst::ParamID id) const;

private:
    tallowmere::vst3::RefCount refCount;
    std::vector<Edit> list;
    int restartCount = 0;
};

} // namespace tallowmere::vst3host
