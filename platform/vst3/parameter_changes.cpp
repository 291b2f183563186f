/*
 * ParameterChanges makes all its queues at construction, each with room for a fixed number of
 * points, and hands them out in order as parameters are added; an id already present reuses its
 * queue. The first `used` queues are the live ones, and reset() clears a queue when it takes a new
 * id. Queues keep a pointer to their owner and count references through it, so a reference to a
 * queue keeps the owner alive.
 */
#include "platform/vst3/parameter_changes.h"

namespace tallowmere::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

ParamValueQueue::ParamValueQueue(ParameterChanges* owner, int32 capacity)
    : owner(owner),
      capacity(capacity > 0 ? static_cast<std::size_t>(capacity) : 0) {
    points.reserve(this->capacity);
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
    return queryInterfaces<IParamValueQueue>(this, iid, obj);
}

uint32 PLUGIN_API ParamValueQueue::addRef() { return owner->addRef(); }

uint32 PLUGIN_API ParamValueQueue::release() { return owner->release(); }

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    sampleOffset = points[static_cast<std::size_t>(index)].offset;
    value = points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    std::size_t at = 0;
    // Points stay sorted by sample offset, and the scan stops at the first point not before the
    // new one. Example: with offsets 0 and 64, adding 32 inserts at index 1, and adding 64
    // replaces that point's value.
    while (at < points.size() && points[at].offset < sampleOffset)
        ++at;
    if (at < points.size() && points[at].offset == sampleOffset) {
        points[at].value = value;
    } else {
        // Replacing a value needs no room, so a full queue still accepts a point at an offset it
        // already holds.
        if (points.size() >= capacity)
            return kResultFalse;
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), Point{sampleOffset, value});
    }
    index = static_cast<int32>(at);
    return kResultOk;
}

void ParamValueQueue::reset(ParamID newId) {
    id = newId;
    points.clear();
}

ParameterChanges::ParameterChanges(int32 maxQueues, int32 maxPointsPerQueue) {
    // Reserving first means the emplace_back calls never reallocate, so queue pointers handed to
    // the host stay valid.
    queues.reserve(maxQueues > 0 ? static_cast<std::size_t>(maxQueues) : 0);
    for (int32 q = 0; q < maxQueues; ++q)
        queues.emplace_back(this, maxPointsPerQueue);
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
    return queryInterfaces<IParameterChanges>(this, iid, obj);
}

uint32 PLUGIN_API ParameterChanges::release() { return releaseReference(this, refCount); }

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    return index >= 0 && index < used ? &queues[static_cast<std::size_t>(index)] : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (int32 q = 0; q < used; ++q) {
        if (queues[static_cast<std::size_t>(q)].getParameterId() == id) {
            index = q;
            return &queues[static_cast<std::size_t>(q)];
        }
    }
    // Every queue is in use, so a new id gets no queue and the caller sees null.
    if (used >= static_cast<int32>(queues.size()))
        return nullptr;
    ParamValueQueue& queue = queues[static_cast<std::size_t>(used)];
    queue.reset(id);
    index = used++;
    return &queue;
}

bool ParameterChanges::add(ParamID id, int32 sampleOffset, ParamValue value) {
    int32 index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    return queue && queue->addPoint(sampleOffset, value, index) == kResultOk;
}

} // namespace tallowmere::vst3
