#pragma once
// The events a host hands a plug-in with a block (notes and the like), with a capacity fixed when
// the list is made so that filling and clearing it never allocates.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <vector>

namespace tallowmere::vst3 {

class EventList : public Steinberg::Vst::IEventList {
public:
    explicit EventList(Steinberg::int32 capacity = 128);
    virtual ~EventList() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(events.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    // kResultFalse when the list is full.
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    void clear() { events.clear(); }

private:
    RefCount refCount;
    std::size_t capacity;
    std::vector<Steinberg::Vst::Event> events;
};

} // namespace tallowmere::vst3
