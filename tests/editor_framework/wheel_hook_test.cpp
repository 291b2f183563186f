// The wheel router over a fake window system: which wheel turns reach a frame window, when the
// one hook is installed and removed, and the frames' part in it.
#include "editor_framework/cg_frame.h"
#include "editor_framework/wheel_hook.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using tallowmere::WheelHookSystem;
using tallowmere::WheelRouter;

namespace {

// Windows are rectangles on a screen, later ones on top; a child lies inside its parent.
class FakeWheelSystem : public WheelHookSystem {
public:
    // Counts every attempt, refused or not. With refuse set it answers null; otherwise each
    // attempt gets its own fake handle, so a test can tell which hook was removed.
    void* installHook() override {
        ++installs;
        if (refuse)
            return nullptr;
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + installs));
    }
    // Records each removed handle in order, so tests can check both the number of removals and the
    // handle.
    void removeHook(void* hook) override { removed.push_back(hook); }
    // Searches from the last window added to the first, so later windows lie on top. A point in
    // both the second frame and its text field finds the text field, and a point over no window
    // gives null.
    void* windowAt(const CPoint& screen) override {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (it->second.pointInside(screen))
                return it->first;
        return nullptr;
    }
    // Only records the turn the router forwarded, with its target window, wheel data and screen
    // point.
    void deliverWheel(void* window, std::uint32_t mouseData, const CPoint& screen) override {
        delivered.push_back({window, mouseData, screen});
    }

    // Each handle comes from the window's index, so handles differ within one system. The order of
    // windows is their stacking order.
    void* addWindow(const CRect& rect) {
        void* handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x100 + windows.size()));
        windows.emplace_back(handle, rect);
        return handle;
    }

    struct Delivery {
        void* window;
        std::uint32_t mouseData;
        CPoint screen;
    };
    std::vector<std::pair<void*, CRect>> windows;
    std::vector<Delivery> delivered;
    std::vector<void*> removed;
    // Calls to installHook, including refused ones.
    int installs = 0;
    bool refuse = false;
};

// Global because the router takes a plain function pointer; each RouterRig sets it back to true.
bool gEnabled = true;
bool enabled() { return gEnabled; }

constexpr std::uint32_t kOneNotchUp = 120u << 16;

// Four windows: two frame windows, a text field inside the second frame and added after it so it
// lies on top, and a window that is not a frame. Only the first two are registered with the
// router.
struct RouterRig {
    RouterRig() {
        gEnabled = true;
        first = system.addWindow(CRect(0, 0, 400, 300));
        second = system.addWindow(CRect(500, 0, 900, 300));
        textField = system.addWindow(CRect(520, 20, 600, 40)); // a child of the second
        other = system.addWindow(CRect(0, 400, 300, 600));     // the host's own window
        router.addFrameWindow(first);
        router.addFrameWindow(second);
    }
    FakeWheelSystem system;
    // Declared after system, so system is built before the router and destroyed after it, which
    // lets the router's destructor still remove a hook through it.
    WheelRouter router{&system, &enabled};
    void* first;
    void* second;
    void* textField;
    void* other;
};

} // namespace

TEST(WheelRouter, WithTheFlagOffNothingIsEverInstalled) {
    RouterRig rig;
    // Cleared after the rig is built, because the rig's constructor sets the flag to true.
    gEnabled = false;
    rig.router.activated(true);
    rig.router.install();
    EXPECT_FALSE(rig.router.isInstalled());
    EXPECT_EQ(rig.system.installs, 0);
}

TEST(WheelRouter, ATurnOverTheSecondEditorReachesItWhileTheFirstIsActive) {
    RouterRig rig;
    rig.router.activated(true); // the first editor's window
    ASSERT_TRUE(rig.router.isInstalled());
    // The point (700, 150) lies in the second frame (x 500 to 900) but outside the text field (x
    // 520 to 600, y 20 to 40), so the topmost window there is a frame. The turn reaches it even
    // though the first frame is the active one.
    EXPECT_TRUE(rig.router.route(CPoint(700, 150), kOneNotchUp));
    ASSERT_EQ(rig.system.delivered.size(), 1u);
    EXPECT_EQ(rig.system.delivered[0].window, rig.second);
    EXPECT_EQ(rig.system.delivered[0].mouseData, kOneNotchUp);
    EXPECT_EQ(rig.system.delivered[0].screen, CPoint(700, 150));
}

TEST(WheelRouter, ATurnOverAChildWindowOfAFramePassesOn) {
    RouterRig rig;
    rig.router.activated(true);
    // The point (530, 30) falls in the text field, the topmost window there, and the text field is
    // not registered, so its frame parent does not catch the turn.
    EXPECT_FALSE(rig.router.route(CPoint(530, 30), kOneNotchUp));
    EXPECT_TRUE(rig.system.delivered.empty());
}

TEST(WheelRouter, ATurnElsewherePassesOn) {
    RouterRig rig;
    rig.router.activated(true);
    // The first point lies in the window that is not a frame. The second falls in the gap between
    // the first frame (which ends at x 400) and the second (which starts at x 500).
    EXPECT_FALSE(rig.router.route(CPoint(100, 500), kOneNotchUp));
    EXPECT_FALSE(rig.router.route(CPoint(450, 100), kOneNotchUp)); // no window at all
    EXPECT_TRUE(rig.system.delivered.empty());
}

TEST(WheelRouter, OneHookWhateverTheNumberOfActivations) {
    RouterRig rig;
    rig.router.activated(true);
    void* hook = rig.router.getHook();
    // A second activation keeps the same hook and does not call installHook again.
    rig.router.activated(true); // the second frame window becomes active
    EXPECT_EQ(rig.system.installs, 1);
    EXPECT_EQ(rig.router.getHook(), hook);
    rig.router.activated(false); // either window going inactive removes the one hook
    EXPECT_FALSE(rig.router.isInstalled());
    EXPECT_EQ(rig.system.removed, std::vector<void*>{hook});
    // With no hook left, a further deactivation removes nothing.
    rig.router.activated(false);
    EXPECT_EQ(rig.system.removed.size(), 1u);
}

TEST(WheelRouter, ARefusedHookIsTriedAgainAtTheNextActivation) {
    RouterRig rig;
    rig.system.refuse = true;
    rig.router.activated(true);
    EXPECT_FALSE(rig.router.isInstalled());
    rig.system.refuse = false;
    rig.router.activated(true);
    EXPECT_TRUE(rig.router.isInstalled());
    // Two attempts are counted, so a refusal is not remembered and the next activation tries
    // again.
    EXPECT_EQ(rig.system.installs, 2);
}

TEST(WheelRouter, TheLastFrameWindowAndUnloadTakeTheHookAwayWhateverTheFlag) {
    RouterRig rig;
    rig.router.activated(true);
    void* hook = rig.router.getHook();
    gEnabled = false;
    rig.router.activated(false); // the flag went off: deactivation leaves it
    EXPECT_TRUE(rig.router.isInstalled());
    // Removing one frame window keeps the hook while another is still listed; only the last
    // removal takes it away.
    rig.router.removeFrameWindow(rig.first);
    EXPECT_TRUE(rig.router.isInstalled());
    // The point (100, 100) lies in the first frame, which is no longer listed, so the turn passes
    // on even though the hook is installed.
    EXPECT_FALSE(rig.router.route(CPoint(100, 100), kOneNotchUp)); // no longer a frame window
    rig.router.removeFrameWindow(rig.second);
    EXPECT_FALSE(rig.router.isInstalled());
    EXPECT_EQ(rig.system.removed, std::vector<void*>{hook});

    // Unloading the module (the router's end) with a hook still installed.
    gEnabled = true;
    FakeWheelSystem system;
    // A separate router on the heap lets reset() destroy it while a hook is installed; with the
    // flag off, only the destructor can account for the removal.
    auto router = std::make_unique<WheelRouter>(&system, &enabled);
    router->addFrameWindow(system.addWindow(CRect(0, 0, 10, 10)));
    router->install();
    ASSERT_TRUE(router->isInstalled());
    gEnabled = false;
    router.reset();
    EXPECT_EQ(system.removed.size(), 1u);
    // The flag is global, so it is set back to true for the tests that follow.
    gEnabled = true;
}

TEST(WheelRouter, AFrameWindowListedTwiceLeavesWhole) {
    RouterRig rig;
    rig.router.addFrameWindow(rig.first);
    rig.router.addFrameWindow(nullptr);
    // The duplicate is listed and the null is not, which gives first, second, first. Removing
    // first then takes away both copies.
    EXPECT_EQ(rig.router.getFrameWindows().size(), 3u);
    rig.router.removeFrameWindow(rig.first);
    EXPECT_EQ(rig.router.getFrameWindows(), std::vector<void*>{rig.second});
}

namespace {

// Headless windows that carry a native handle, as X11 and Win32 windows do.
class HandleWindow : public CHeadlessWindow {
public:
    HandleWindow(CFrame& frame, void* handle) : CHeadlessWindow(frame), handle(handle) {}
    void* getNativeHandle() const override { return handle; }
    void* handle;
};

class HandleWindowSystem : public CHeadlessWindowSystem {
public:
    // Each window gets the next counter value as its handle, starting at 1, so every frame has a
    // distinct non-null handle; the parent window is ignored.
    std::unique_ptr<CPlatformWindow> createWindow(CFrame& frame, void* parentWindow) override {
        return std::make_unique<HandleWindow>(frame, reinterpret_cast<void*>(static_cast<std::uintptr_t>(++made)));
    }
    int made = 0;
};

} // namespace

TEST(WheelRouter, EditorFramesListTheirWindowsAndInstallOnActivation) {
    HandleWindowSystem windows;
    CWindowSystem* previous = setWindowSystem(&windows);
    FakeWheelSystem system;
    // The frames register with the shared router, so its system is swapped for the fake one here
    // and restored at the end, together with the window system.
    WheelRouter& router = tallowmere::wheelRouter();
    router.setSystem(&system);
    // Only a non-null parent pointer is needed here, since createWindow never reads it.
    int parent = 0;
    {
        auto* a = new CGFrame(CRect(0, 0, 50, 50), &parent, nullptr);
        auto* b = new CGFrame(CRect(0, 0, 50, 50), &parent, nullptr);
        void* handleA = a->getPlatformWindow()->getNativeHandle();
        void* handleB = b->getPlatformWindow()->getNativeHandle();
        // Frames are listed in the order they were built.
        EXPECT_EQ(router.getFrameWindows(), (std::vector<void*>{handleA, handleB}));
        a->platformActivated(true);
        EXPECT_TRUE(router.isInstalled());
        b->platformActivated(true);
        EXPECT_EQ(system.installs, 1);
        // Deactivating one frame removes the hook even while the other is still active, as with
        // the router alone.
        a->platformActivated(false);
        EXPECT_FALSE(router.isInstalled());
        b->platformActivated(true);
        // forget() unregisters a frame's window. The hook stays while b, reactivated above, is
        // still listed, and goes with the last frame.
        a->forget();
        EXPECT_EQ(router.getFrameWindows(), std::vector<void*>{handleB});
        EXPECT_TRUE(router.isInstalled());
        b->forget();
        EXPECT_TRUE(router.getFrameWindows().empty());
        EXPECT_FALSE(router.isInstalled());
    }
    // A frame without a native window (headless) takes no part.
    auto* c = new CGFrame(CRect(0, 0, 50, 50), nullptr, nullptr);
    EXPECT_TRUE(router.getFrameWindows().empty());
    c->forget();
    router.setSystem(tallowmere::platformWheelHookSystem());
    setWindowSystem(previous);
}
