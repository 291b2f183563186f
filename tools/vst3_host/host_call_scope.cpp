/*
 * Counts, per thread, how deeply host calls into a plug-in nest, and remembers whether the
 * outermost call only reads, so that a callback can be judged reentrant or not.
 */
#include "tools/vst3_host/host_call_scope.h"

namespace tallowmere::vst3host {

namespace {

thread_local int callDepth = 0;
thread_local bool outermostReads = false;

} // namespace

HostCallScope::HostCallScope(Kind kind) {
    if (callDepth++ == 0)
        outermostReads = kind == kReads;
}

HostCallScope::~HostCallScope() { --callDepth; }

int HostCallScope::depth() { return callDepth; }

bool HostCallScope::callbackWouldReenter() { return callDepth > 1 || (callDepth == 1 && !outermostReads); }

} // namespace tallowmere::vst3host
