// Every test of the program fails when the plug-in calls the host's component handler from
// inside a call the host is making into it (a real host would wait for its own lock there).
#include "tools/vst3_host/edit_recorder.h"

#include <gtest/gtest.h>

namespace {

void failTheRunningTest(const char* description) { ADD_FAILURE() << description; }

const bool installed = [] {
    tallowmere::vst3host::EditRecorder::setReentryReporter(&failTheRunningTest);
    return true;
}();

} // namespace
