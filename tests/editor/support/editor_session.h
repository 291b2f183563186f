#pragma once
// The product's effect with its product editor on a recording host, behind a headless window
// system: what a host session holds, for tests that drive the editor as a user does.
#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "tests/core/support/recording_host.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <memory>

namespace edtest {

inline void* fakeParentWindow() {
    static int parent;
    return &parent;
}

struct EditorSession {
    EditorSession() {
        installProductEditor();
        effect.reset(createEffectInstance(&RecordingHost::callback));
        plug = dynamic_cast<Plug*>(effect.get());
        editor = plug ? dynamic_cast<PlugEd*>(plug->getEditor()) : nullptr;
    }
    ~EditorSession() {
        effect.reset();
        Plug::setEditorFactory(nullptr);
    }

    void open() { editor->open(fakeParentWindow()); }
    CGFrame& frame() const { return *editor->getFrame(); }
    CHeadlessWindow& window() const { return kittest::headless(frame()); }
    // As the host's timer does, often enough for every refresh to come due.
    void idle(int times = 1) {
        for (int i = 0; i < times; ++i)
            editor->idle();
    }

    kittest::HeadlessScope windows;
    RecordingHost host;
    std::unique_ptr<AudioEffect> effect;
    Plug* plug = nullptr;
    PlugEd* editor = nullptr; // owned by the effect
};

} // namespace edtest
