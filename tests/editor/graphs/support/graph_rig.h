#pragma once
// Shared by the graph tests: the product's effect on a recording host, a headless frame whose
// editor and listener record gestures and changes in order and send parameter changes to the
// effect as the product editor does, a page with a dark background under the graphs, and
// helpers to run audio and read pixels.
#include "core/param_enum.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/cview_container.h"
#include "tests/core/support/plug_probe.h"
#include "tests/core/support/recording_host.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace graphtest {

constexpr int kPageWidth = 789;
constexpr int kPageHeight = 603;
constexpr double kRate = 44100.0;

// The product editor's part towards a graph: gestures to the effect's begin and end of an edit,
// parameter changes to the effect as automated changes, every step written to the log.
class EditorStub : public VSTGUIEditorInterface, public CControlListener {
public:
    explicit EditorStub(Plug& plug) : plug(plug) {}
    void beginEdit(int32_t index) override {
        log.push_back("begin " + std::to_string(index));
        plug.beginEdit(index);
    }
    void endEdit(int32_t index) override {
        log.push_back("end " + std::to_string(index));
        plug.endEdit(index);
    }
    void valueChanged(CControl* control) override {
        char text[64];
        std::snprintf(text, sizeof text, "changed %d %g", control->getTag(), static_cast<double>(control->getValue()));
        log.push_back(text);
        if (control->getTag() >= 0 && control->getTag() < kNumParams)
            plug.setParameterAutomated(control->getTag(), control->getValue());
    }
    // Entries that start with `prefix`.
    std::vector<std::string> entries(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }

    Plug& plug;
    std::vector<std::string> log;
};

// A page container whose background is a dark raster, as the product's pages have.
class Page : public CViewContainer {
public:
    Page(const CRect& size, CFrame* frame)
        : CViewContainer(size, frame),
          raster(new CDIB(size.width(), size.height())) {
        for (int y = 0; y < raster->getHeight(); ++y)
            for (int x = 0; x < raster->getWidth(); ++x) {
                uint8_t* p = raster->getPixels() + y * raster->getStride() + x * 4;
                p[0] = 0x1d;
                p[1] = 0x19;
                p[2] = 0x17;
            }
        setBackground(raster);
        raster->forget();
    }
    CDIB* raster;
};

struct GraphRig {
    GraphRig()
        : plug(std::make_unique<PlugProbe>(&RecordingHost::callback)),
          editor(*plug),
          frame(CRect(0, 0, kPageWidth, kPageHeight), nullptr, &editor) {
        plug->setSampleRate(static_cast<float>(kRate));
        plug->setBlockSize(512);
        plug->resume();
        page = new Page(CRect(0, 0, kPageWidth, kPageHeight), &frame);
        frame.addView(page);
    }
    ~GraphRig() {
        frame.removeAll();
        freeBitmapCache();
    }

    template <class T>
    T* add(T* view) {
        page->addView(view);
        return view;
    }

    // Frames of a constant value on both main inputs, in blocks of 512.
    void runConstant(float value, int frames) {
        std::vector<float> in(512, value), outL(512), outR(512);
        float* inputs[4] = {in.data(), in.data(), nullptr, nullptr};
        float* outputs[2] = {outL.data(), outR.data()};
        for (int done = 0; done < frames; done += 512)
            plug->processReplacing(inputs, outputs, std::min(512, frames - done));
    }

    // Settings reach the engine's bands at once (the effect otherwise spaces its filter designs
    // out over its idle ticks).
    void settle() { plug->requestEngineUpdate(true); }

    void clearPicture() {
        std::fill(picture.getBits(), picture.getBits() + picture.getBitsStride() * picture.getHeight(), 0);
    }

    // Draws the view on its own into a picture of the page's size (at its place on the page).
    CBitmap& drawView(CView& view) {
        CDrawContext context(&picture);
        view.draw(&context);
        return picture;
    }

    kittest::HeadlessScope windows;
    RecordingHost host;
    PlugTestEnvironment environment;
    std::unique_ptr<PlugProbe> plug;
    EditorStub editor;
    CFrame frame;
    Page* page = nullptr;
    CBitmap picture{kPageWidth, kPageHeight};
};

inline int brightness(const kittest::Rgb& p) { return p.r + p.g + p.b; }

} // namespace graphtest
