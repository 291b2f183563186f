#include "core/audio_thread_scope.h"

namespace tallowmere {
namespace {

// A depth rather than a flag, so an inner scope (the effect's own process entry inside an
// adapter's scope) does not end the outer one. In a module loaded at run time the C library
// would allocate a thread's block of ordinary thread-locals on its first use, which is the audio
// thread's first block: this one lives in the space set aside when each thread starts.
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local int audioThreadDepth = 0;

} // namespace

AudioThreadScope::AudioThreadScope() { ++audioThreadDepth; }

AudioThreadScope::~AudioThreadScope() { --audioThreadDepth; }

bool onAudioThread() { return audioThreadDepth > 0; }

} // namespace tallowmere
