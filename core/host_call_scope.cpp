/*
 * Counts the HostCallScope objects open on each thread in a thread-local depth that inHostCall
 * tests.
 */
#include "core/host_call_scope.h"

namespace tallowmere {
namespace {

thread_local int hostCallDepth = 0;

} // namespace

HostCallScope::HostCallScope() { ++hostCallDepth; }

HostCallScope::~HostCallScope() { --hostCallDepth; }

bool inHostCall() { return hostCallDepth > 0; }

} // namespace tallowmere
