#pragma once
// The buses a component offers its host: for audio a speaker arrangement, for events a channel
// count; each with a name, a type (main or auxiliary), flags and whether the host activated it.
// Buses change only while the host has not activated processing (its own rule), on the thread
// that sets up the component; process() never reads these lists.
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <string>
#include <vector>

namespace tallowmere::vst3 {

struct Bus {
    std::string name; // 8-bit, widened for the host
    Steinberg::Vst::BusType type = Steinberg::Vst::kMain;
    Steinberg::int32 flags = 0;                         // BusInfo::BusFlags
    Steinberg::Vst::SpeakerArrangement arrangement = 0; // audio buses only
    Steinberg::int32 channelCount = 0;                  // speakers of an audio bus, MIDI channels of an event bus
    bool active = false;
};

class BusList {
public:
    BusList(Steinberg::Vst::MediaType mediaType, Steinberg::Vst::BusDirection direction)
        : mediaType(mediaType),
          direction(direction) {}

    Steinberg::int32 size() const { return static_cast<Steinberg::int32>(buses.size()); }
    bool empty() const { return buses.empty(); }
    // Null outside the list.
    Bus* at(Steinberg::int32 index);
    const Bus* at(Steinberg::int32 index) const;

    void addAudio(const char* name, Steinberg::Vst::SpeakerArrangement arrangement, Steinberg::Vst::BusType type,
                  Steinberg::int32 flags);
    void addEvent(const char* name, Steinberg::int32 channelCount, Steinberg::Vst::BusType type,
                  Steinberg::int32 flags);
    void clear() { buses.clear(); }
    // Gives an audio bus another arrangement (and its channel count); false outside the list.
    bool setArrangement(Steinberg::int32 index, Steinberg::Vst::SpeakerArrangement arrangement);

    // What getBusInfo answers: false outside the list.
    bool describe(Steinberg::int32 index, Steinberg::Vst::BusInfo& info) const;

private:
    Steinberg::Vst::MediaType mediaType;
    Steinberg::Vst::BusDirection direction;
    std::vector<Bus> buses;
};

} // namespace tallowmere::vst3
