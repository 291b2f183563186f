#pragma once
// The adapter tests record what a plug-in tells its host with the test hosts' own component
// handler: every edit and restart request, with the thread it came on.
#include "tools/vst3_host/edit_recorder.h"

using RecordingHandler = tallowmere::vst3host::EditRecorder;
using HandlerCall = tallowmere::vst3host::EditRecorder::Call;
