// The editor view base: window type, attach and remove, size, and what a fixed view refuses.
#include "platform/vst3/plugin_view.h"

#include <gtest/gtest.h>

using namespace Steinberg;

namespace {

// Counts the attach and remove hooks, records the window seen on attach, and returns answer from
// the attach hook so tests can make opening fail.
class CountingView : public CPluginView {
public:
    using CPluginView::CPluginView;
    tresult answer = kResultOk;
    int opened = 0, closed = 0;
    void* parentSeen = nullptr;

protected:
    tresult attachedToParent() override {
        ++opened;
        parentSeen = getSystemWindow();
        return answer;
    }
    void removedFromParent() override { ++closed; }
};

#ifdef _WIN32
// The platform's own window type must be accepted and the other platform's refused.
const char* const kNative = kPlatformTypeHWND;
const char* const kForeign = kPlatformTypeX11EmbedWindowID;
#else
const char* const kNative = kPlatformTypeX11EmbedWindowID;
const char* const kForeign = kPlatformTypeHWND;
#endif

// A foreign type, a null parent, and removal before any attach are all refused without running a
// hook. A second attach while attached is refused too.
TEST(PluginView, AttachesOnlyToANativeWindowOnce) {
    const ViewRect size(0, 0, 789, 603);
    IPtr<CountingView> view = owned(new CountingView(nullptr, &size));
    EXPECT_EQ(view->isPlatformTypeSupported(kNative), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kForeign), kResultFalse);
    int window = 0;
    EXPECT_EQ(view->attached(&window, kForeign), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kNative), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(view->opened, 0);
    ASSERT_EQ(view->attached(&window, kNative), kResultOk);
    EXPECT_EQ(view->parentSeen, &window);
    EXPECT_EQ(view->attached(&window, kNative), kResultFalse);
    EXPECT_EQ(view->opened, 1);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(view->closed, 1);
    EXPECT_FALSE(view->isAttached());
    // A failed open leaves the view detached.
    view->answer = kResultFalse;
    EXPECT_EQ(view->attached(&window, kNative), kResultFalse);
    EXPECT_FALSE(view->isAttached());
}

// The size given at construction is reported until onSize replaces it. A null output is an invalid
// argument. A fixed view refuses resizing, size constraints, focus, keys and the wheel, but
// accepts a null frame.
TEST(PluginView, KeepsItsSizeAndRefusesWhatAFixedViewDoesNot) {
    const ViewRect size(0, 0, 789, 603);
    IPtr<CountingView> view = owned(new CountingView(nullptr, &size));
    ViewRect got;
    ASSERT_EQ(view->getSize(&got), kResultOk);
    EXPECT_EQ(got.getWidth(), 789);
    EXPECT_EQ(got.getHeight(), 603);
    ViewRect compact(0, 0, 789, 368);
    EXPECT_EQ(view->onSize(&compact), kResultOk);
    view->getSize(&got);
    EXPECT_EQ(got.getHeight(), 368);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->canResize(), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&compact), kResultFalse);
    EXPECT_EQ(view->onFocus(true), kResultFalse);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
}

} // namespace
