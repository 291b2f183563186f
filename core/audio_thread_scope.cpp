#include "core/audio_thread_scope.h"

namespace tallowmere {
namespace {

// A depth rather than a flag, so an inner scope (the effect's own process entry inside an
// adapter's scope) does not end the outer one.
thread_local int audioThreadDepth = 0;

} // namespace

AudioThreadScope::AudioThreadScope() { ++audioThreadDepth; }

AudioThreadScope::~AudioThreadScope() { --audioThreadDepth; }

bool onAudioThread() { return audioThreadDepth > 0; }

} // namespace tallowmere
