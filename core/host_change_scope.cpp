#include "core/host_change_scope.h"

namespace tallowmere {
namespace {

// A depth, as scopes nest. Initial-exec for the same reason as the audio-thread mark: the
// audio thread opens a scope in every block and must not make the C library allocate there.
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local int hostChangeDepth = 0;

} // namespace

HostChangeScope::HostChangeScope() { ++hostChangeDepth; }

HostChangeScope::~HostChangeScope() { --hostChangeDepth; }

bool inHostChange() { return hostChangeDepth > 0; }

} // namespace tallowmere
