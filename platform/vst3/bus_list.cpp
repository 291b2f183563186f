/*
 * Keeps one direction's buses of one media type in a vector, in the order they are added, so a
 * bus's index is its position. Every method that changes or describes a bus looks it up through
 * at(), which refuses any index outside the list.
 */
#include "platform/vst3/bus_list.h"

#include "platform/vst3/utf16_text.h"

#include "pluginterfaces/vst/vstspeaker.h"

namespace tallowmere::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

Bus* BusList::at(int32 index) {
    return index >= 0 && index < size() ? &buses[static_cast<std::size_t>(index)] : nullptr;
}

const Bus* BusList::at(int32 index) const {
    return index >= 0 && index < size() ? &buses[static_cast<std::size_t>(index)] : nullptr;
}

// The channel count is derived from the arrangement, so a stereo arrangement gives 2.
// setArrangement keeps the two in step the same way.
void BusList::addAudio(const char* name, SpeakerArrangement arrangement, BusType type, int32 flags) {
    buses.push_back({.name = name,
                     .type = type,
                     .flags = flags,
                     .arrangement = arrangement,
                     .channelCount = SpeakerArr::getChannelCount(arrangement)});
}

void BusList::addEvent(const char* name, int32 channelCount, BusType type, int32 flags) {
    buses.push_back({.name = name, .type = type, .flags = flags, .channelCount = channelCount});
}

bool BusList::setArrangement(int32 index, SpeakerArrangement arrangement) {
    Bus* bus = at(index);
    if (!bus)
        return false;
    bus->arrangement = arrangement;
    bus->channelCount = SpeakerArr::getChannelCount(arrangement);
    return true;
}

bool BusList::describe(int32 index, BusInfo& info) const {
    const Bus* bus = at(index);
    if (!bus)
        return false;
    info.mediaType = mediaType;
    info.direction = direction;
    info.channelCount = bus->channelCount;
    // The limit passed is the element count of the name array, not its size in bytes.
    widenText(bus->name.c_str(), info.name, sizeof info.name / sizeof info.name[0]);
    info.busType = bus->type;
    info.flags = static_cast<uint32>(bus->flags);
    return true;
}

} // namespace tallowmere::vst3
