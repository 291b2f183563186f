#pragma once
// The host's top-level window that a view port leads to. On Windows a real window that records
// every message it receives and answers owner-draw requests as drawn (as a host that draws its own
// controls does); elsewhere only a handle that names it.
#include <cstdint>
#include <vector>

namespace tallowmere::rtashost {

class HostWindow {
public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    // What the window answers to WM_DRAWITEM and WM_MEASUREITEM (TRUE: handled).
    static constexpr intptr_t kOwnerDrawAnswer = 1;

    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Null when the system could make no window.
    void* handle() const { return window; }
    // The messages of number `message` received since the last forget(), in order.
    std::vector<Message> received(uint32_t message) const;
    void forget() { messages.clear(); }

private:
    friend struct HostWindowProcedure; // the window procedure (Windows)
    void* window = nullptr;
    std::vector<Message> messages;
};

} // namespace tallowmere::rtashost
