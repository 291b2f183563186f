#pragma once
// A periodic call on the host's user-interface thread, where a VST3 plug-in calls its host
// (component handler, plug frame). On Linux it rides on the run loop the host
// offers (Steinberg::Linux::IRunLoop, asked from the host context or, while a view is open, from
// the plug frame); the same run loop also watches file descriptors (an X11 connection) for an
// editor. On Windows it is a thread timer of the thread that starts it, which must be the UI
// thread (the host dispatches its messages there); no source object is needed.
//
// start() and stop() on the UI thread. Without a run loop start() answers false and nothing is
// ever called. A run loop offered is not always run (a host without its GUI): the owner learns
// that from whether `tick` ever comes.
#include "pluginterfaces/base/funknown.h"

#include <functional>

namespace tallowmere::vst3 {

class UiThreadTimer {
public:
    using Callback = std::function<void()>;

    UiThreadTimer() = default;
    ~UiThreadTimer() { stop(); }
    UiThreadTimer(const UiThreadTimer&) = delete;
    UiThreadTimer& operator=(const UiThreadTimer&) = delete;

    // Calls `tick` every periodMs on the UI thread until stop(). `source` is the host object
    // to ask for the run loop (Linux); a running timer is stopped first. True when running.
    bool start(Steinberg::FUnknown* source, int periodMs, Callback tick);
    void stop();
    bool isRunning() const { return running; }

    // Linux: calls `ready` on the UI thread whenever `fd` is readable, until stop() (needs a
    // run loop; one descriptor per timer object, start() first). False elsewhere.
    bool watch(int fd, Callback ready);

    struct Platform;

private:
    Platform* platform = nullptr;
    bool running = false;
};

} // namespace tallowmere::vst3
