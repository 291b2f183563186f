#pragma once
// The parameter changes a host hands a plug-in with each block: one queue of (sample offset,
// value) points per parameter. Capacity is fixed when the list is made, so a host can fill and
// clear it on its audio thread without allocating; what does not fit is refused.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace tallowmere::vst3 {

class ParameterChanges;

// One parameter's points, in order of offset; owned by its list, which it keeps alive while a
// plug-in holds a reference.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
public:
    ParamValueQueue(ParameterChanges* owner, Steinberg::int32 capacity);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    // Keeps the points in order of offset; a point at an offset already present replaces it.
    // kResultFalse when the queue is full.
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    void reset(Steinberg::Vst::ParamID newId);

private:
    struct Point {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    ParameterChanges* owner;
    Steinberg::Vst::ParamID id = 0;
    std::size_t capacity;
    std::vector<Point> points;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges {
public:
    explicit ParameterChanges(Steinberg::int32 maxQueues = 128, Steinberg::int32 maxPointsPerQueue = 64);
    virtual ~ParameterChanges() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return used; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    // The queue of `id` (made when new); null when every queue is in use.
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    // Empties the list for the next block.
    void clear() { used = 0; }
    // Adds one point; false when it does not fit.
    bool add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

private:
    RefCount refCount;
    std::vector<ParamValueQueue> queues;
    Steinberg::int32 used = 0;
};

} // namespace tallowmere::vst3
