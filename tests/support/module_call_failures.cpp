// Linked into the suites that host modules (VST3, AAX, RTAS): a module's call into the test host from
// inside one of the host's calls into it (which would freeze a real host) fails the running test,
// naming both calls.
#include "tools/host_calls/module_calls.h"

#include <gtest/gtest.h>

namespace {

void failTheRunningTest(const std::string& message) { ADD_FAILURE() << message; }

const bool installed = (tallowmere::hostcalls::setViolationReporter(&failTheRunningTest), true);

} // namespace
