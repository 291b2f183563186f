/*
 * Keeps one X connection alive for all open editors. acquire returns the live connection held
 * through a weak pointer, or builds a new one: it connects, pumps it from both a timer and a watch
 * on its file descriptor, and installs its window system. The last owner's release runs the
 * destructor, which stops the loop and restores the earlier system.
 */
#include "adapters/vst3/x11_editor_connection.h"

#if defined(TALLOWMERE_HAVE_X11)

#include "platform/vst3/ui_thread_timer.h"
#include "platform/vstgui/x11/x11_window_system.h"

namespace tallowmere::vst3 {

namespace {

constexpr int kPumpPeriodMs = 10;

// The connection of the open editors; it closes with the last of them.
std::weak_ptr<X11EditorConnection>& shared() {
    static std::weak_ptr<X11EditorConnection> connection;
    return connection;
}

} // namespace

X11EditorConnection::X11EditorConnection()
    : system(std::make_unique<CX11WindowSystem>()),
      loop(std::make_unique<UiThreadTimer>()) {}

std::shared_ptr<X11EditorConnection> X11EditorConnection::acquire(Steinberg::FUnknown* runLoopSource) {
    if (std::shared_ptr<X11EditorConnection> existing = shared().lock())
        return existing;
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<X11EditorConnection> made(new X11EditorConnection);
    if (!made->system->connect())
        return nullptr;
    // The raw pointer is enough because the loop belongs to the connection and is stopped in its
    // destructor.
    X11EditorConnection* self = made.get();
    if (!made->loop->start(runLoopSource, kPumpPeriodMs, [self] { self->pump(); }) ||
        !made->loop->watch(made->system->getConnectionFd(), [self] { self->pump(); }))
        return nullptr;
    made->previous = setWindowSystem(made->system.get());
    shared() = made;
    return made;
}

X11EditorConnection::~X11EditorConnection() {
    loop->stop();
    // Unless someone installed another system since.
    if (&getWindowSystem() == system.get())
        setWindowSystem(previous);
}

void X11EditorConnection::pump() { system->processEvents(); }

} // namespace tallowmere::vst3

#endif
