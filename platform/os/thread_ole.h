#pragma once
// OLE for the calling thread while the object lives. Windows dialogs of the new style (the
// folder chooser among them) need OLE on the thread that runs them, so the editor holds one for
// its life. OLE is counted per thread: every successful initialisation (also the one that finds
// the thread initialised already) is undone once. A thread that already runs COM in the other
// apartment mode refuses it; then nothing was initialised and nothing is undone. Where there is
// no OLE (everywhere but Windows) the object does nothing.
#include <thread>

namespace tallowmere::os {

class ThreadOle {
public:
    ThreadOle();
    // Undoes a successful initialisation, on the thread that made it only: on another thread the
    // undo would take away that thread's own initialisation instead.
    ~ThreadOle();
    ThreadOle(const ThreadOle&) = delete;
    ThreadOle& operator=(const ThreadOle&) = delete;

    bool isInitialised() const { return initialised; }

private:
    bool initialised = false;
    std::thread::id thread;
};

} // namespace tallowmere::os
