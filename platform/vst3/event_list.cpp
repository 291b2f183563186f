/*
 * Holds events in a vector reserved to the capacity at construction, so adding up to that many
 * never reallocates. A negative capacity becomes 0, and then every addEvent is refused.
 */
#include "platform/vst3/event_list.h"

namespace tallowmere::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

EventList::EventList(int32 capacity) : capacity(capacity > 0 ? static_cast<std::size_t>(capacity) : 0) {
    events.reserve(this->capacity);
}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj) {
    return queryInterfaces<IEventList>(this, iid, obj);
}

uint32 PLUGIN_API EventList::release() { return releaseReference(this, refCount); }

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || index >= getEventCount())
        return kInvalidArgument;
    // The event is copied into the caller's record.
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e) {
    if (events.size() >= capacity)
        return kResultFalse;
    events.push_back(e);
    return kResultOk;
}

} // namespace tallowmere::vst3
