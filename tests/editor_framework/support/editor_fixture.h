#pragma once
// Shared by the editor base tests: an editor whose layout text comes from the test instead of a
// module resource, a page view that is a container and carries a value (as the product's pages
// do), and an effect with a recording host behind a headless window system.
#include "editor_framework/cdib.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/cg_view_container.h"
#include "editor_framework/icontrol.h"
#include "editor_framework/vg_editor.h"
#include "tests/core/support/recording_host.h"
#include "tests/core/support/test_plug.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace editortest {

inline std::string readTestFile(const char* name) {
    std::ifstream in(std::string(TALLOWMERE_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A hideable container that also carries a value, built for the element name "TestPage".
class TestPage : public CGViewContainer, public iControl {
public:
    TestPage(const CRect& size, CFrame* frame, int32_t tag) : CGViewContainer(size, frame), iControl(tag, size) {}
    void setDirty(bool val) override { CGViewContainer::setDirty(val); }
    void setValue(float val) override {
        iControl::setValue(val);
        ++valueChanges;
    }
    int valueChanges = 0;
};

// The layout comes from `layout` whatever name is asked for; "TestPage" is its own element.
class LayoutEditor : public VGEditor {
public:
    LayoutEditor(AudioEffect* effect, std::string layout) : VGEditor(effect), layout(std::move(layout)) {}

    void loadLayoutResource(const char* name) override {
        requestedNames.push_back(name ? name : "");
        std::vector<char> text(layout.begin(), layout.end());
        buildLayout(text.data(), static_cast<int32_t>(text.size()));
    }

    CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
                            CGFrame* frame, const CPoint& offset, const CPoint& handleOffset,
                            const char* const* attributes) override {
        customNames.push_back(name);
        if (std::strcmp(name, "TestPage") == 0)
            return new TestPage(rect, frame, tag);
        return nullptr;
    }

    void layoutBuilt() override { ++builds; }

    // Exposed for tests of the view builder itself.
    using VGEditor::deferFromOtherThread;

    std::string layout;
    std::vector<std::string> requestedNames;
    std::vector<std::string> customNames;
    int builds = 0;
};

// Any non-null value is a parent window to the headless window system.
inline void* fakeParentWindow() {
    static int parent;
    return &parent;
}

// A recording host, an effect on it (without an editor of its own) and an editor with the given
// layout, the effect owning the editor. Declared in this order so the editor goes first.
struct EditorRig {
    explicit EditorRig(std::string layout)
        : plug(std::make_unique<TestPlug>(&RecordingHost::callback, false)),
          editor(new LayoutEditor(plug.get(), std::move(layout))) {}

    void open() { editor->openFrame(fakeParentWindow(), "ui"); }
    CGFrame& frame() const { return *editor->getFrame(); }
    CHeadlessWindow& window() const { return kittest::headless(frame()); }

    kittest::HeadlessScope windows;
    RecordingHost host;
    std::unique_ptr<TestPlug> plug;
    LayoutEditor* editor; // owned by plug
};

} // namespace editortest
