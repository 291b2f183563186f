#include "tools/vst3_host/edit_recorder.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::vst3host {

tresult PLUGIN_API EditRecorder::queryInterface(const TUID iid, void** obj) {
    return tallowmere::vst3::queryInterfaces<IComponentHandler>(this, iid, obj);
}

uint32 PLUGIN_API EditRecorder::release() { return tallowmere::vst3::releaseReference(this, refCount); }

tresult PLUGIN_API EditRecorder::beginEdit(ParamID id) {
    list.push_back({Edit::kBegin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API EditRecorder::performEdit(ParamID id, ParamValue value) {
    list.push_back({Edit::kPerform, id, value});
    return kResultOk;
}

tresult PLUGIN_API EditRecorder::endEdit(ParamID id) {
    list.push_back({Edit::kEnd, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API EditRecorder::restartComponent(int32) {
    ++restartCount;
    return kResultOk;
}

bool EditRecorder::wholeGesturesOf(ParamID id) const {
    bool open = false;
    int performs = 0;
    for (const Edit& e : list) {
        if (e.id != id)
            continue;
        if (e.kind == Edit::kBegin) {
            if (open)
                return false;
            open = true;
        } else if (e.kind == Edit::kEnd) {
            if (!open)
                return false;
            open = false;
        } else {
            if (!open)
                return false;
            ++performs;
        }
    }
    return !open && performs > 0;
}

int EditRecorder::gesturesBegunOf(ParamID id) const {
    int begun = 0;
    for (const Edit& e : list)
        begun += e.id == id && e.kind == Edit::kBegin;
    return begun;
}

ParamValue EditRecorder::lastValueOf(ParamID id) const {
    ParamValue value = -1.0;
    for (const Edit& e : list)
        if (e.id == id && e.kind == Edit::kPerform)
            value = e.value;
    return value;
}

} // namespace tallowmere::vst3host
