// One refresh of the editor with its live views dirty, the goal being under 3 ms per refresh on
// one core (the editor refreshes 30 times per second). The product editor open on its effect
// (what a user sees: the page shown, every graph and the meter dirty); every graph at once in one
// frame (the history plot from full rings, the meter, both response graphs, the large and small
// equaliser graphs and the detector graph); only the plot and the meter (the usual refresh while
// playing); and each view's own draw. Seconds per refresh.
#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/graphs/detector_graph.h"
#include "editor/graphs/eq_graph.h"
#include "editor/graphs/response_graphs.h"
#include "editor/graphs/time_plot.h"
#include "editor/meter/n_vu.h"
#include "editor/plug_ed.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "platform/os/clock.h"
#include "platform/os/settings_store.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Environment {
    Environment() { tallowmere::os::setSettingsStoreForTesting(&store); }
    ~Environment() { tallowmere::os::setSettingsStoreForTesting(nullptr); }
    tallowmere::os::MemorySettingsStore store;
};

// A second of drum-like bursts at 48 kHz in 512-sample blocks, which fills the history rings.
void playDrumBursts(AudioEffect& effect) {
    std::vector<float> in(512), out0(512), out1(512);
    float* inputs[4] = {in.data(), in.data(), nullptr, nullptr};
    float* outputs[2] = {out0.data(), out1.data()};
    for (int n = 0; n < 48000; n += 512) {
        for (int i = 0; i < 512; ++i)
            in[i] = static_cast<float>(std::exp(-((n + i) % 12000) / 1500.0) * std::sin((n + i) * 0.008));
        effect.processReplacing(inputs, outputs, 512);
    }
}

class BenchPlug : public Plug {
public:
    BenchPlug() : Plug(nullptr, Registration::bySubclass) {}
    void set(VstInt32 index, float real) { setParameter(index, realToNormalised(index, real)); }
};

struct Editor {
    Environment environment;
    BenchPlug plug;
    CFrame frame{CRect(0, 0, 789, 603), nullptr, nullptr};
    std::vector<GraphControl*> graphs;
    TimePlot* plot = nullptr;
    nVU* meter = nullptr;

    Editor() {
        plug.setSampleRate(48000.0f);
        plug.setBlockSize(512);
        plug.resume();
        plug.set(kDynThresh, -24.0f);
        plug.set(kDynRatio, 0.75f);
        for (const VstInt32 on : {kSCEQActive, kSCEQHPF, kSCEQLPF, kHPFEnable, kLPFEnable})
            plug.set(on, 1.0f);
        plug.set(kSCEQGain, 6.0f);
        plug.requestEngineUpdate(true);
        playDrumBursts(plug);

        auto* background = new CDIB(789, 603);
        frame.setBackground(background);
        background->forget();
        CDIB* font = getCachedBitmap(101);
        plot = new TimePlot(CRect(340, 40, 670, 251), nullptr, kGUITimePlot, &plug, nullptr);
        meter = new nVU(CRect(680, 40, 783, 251), nullptr, kGUIVU, font);
        graphs = {
            plot,
            new DynamicResponse(CRect(10, 270, 102, 337), nullptr, kGUIDynGraph, &plug),
            new TimeResponse(CRect(110, 270, 202, 337), nullptr, kGUITimeGraph, &plug),
            new EQGraph(CRect(10, 420, 328, 575), nullptr, kGUISCEQGraph, &plug, font, 0, 3, kGUIPageChange, 0),
            new EQGraph(CRect(340, 420, 658, 575), nullptr, kGUIEQGraph, &plug, font, 3, 2, kGUIPageChange, 0),
            new EQGraph(CRect(10, 340, 108, 411), nullptr, kGUISCEQGraph, &plug, font, 0, 3, kGUIPageChange, 1),
            new EQGraph(CRect(120, 340, 218, 411), nullptr, kGUIEQGraph, &plug, font, 3, 2, kGUIPageChange, 7),
            new DetectorGraph(CRect(670, 420, 768, 491), nullptr, kGUIDetectorGraph, &plug, font, kGUIPageChange, 8)};
        for (GraphControl* g : graphs)
            frame.addView(g);
        frame.addView(meter);
        frame.idle();
    }
};

void BM_RefreshEverythingDirty(benchmark::State& state) {
    Editor editor;
    float level = 0.1f;
    for (auto _ : state) {
        level = level < 1.0f ? level * 1.1f : 0.1f;
        editor.meter->setLevels(level, level * 0.9f, 0.7f, 0.8f, 2, 1.0f);
        for (GraphControl* g : editor.graphs)
            g->setDirty(true);
        editor.frame.idle();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RefreshEverythingDirty)->Unit(benchmark::kMillisecond);

// What each refresh costs when only the plot and the meter move (the usual case while playing).
void BM_RefreshPlotAndMeter(benchmark::State& state) {
    Editor editor;
    float level = 0.1f;
    for (auto _ : state) {
        level = level < 1.0f ? level * 1.1f : 0.1f;
        editor.meter->setLevels(level, level * 0.9f, 0.7f, 0.8f, 2, 1.0f);
        editor.plot->setDirty(true);
        editor.frame.idle();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RefreshPlotAndMeter)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Each view's own draw, to see where a refresh goes.
void BM_DrawOne(benchmark::State& state) {
    Editor editor;
    CView* view = state.range(0) < static_cast<int64_t>(editor.graphs.size())
                      ? static_cast<CView*>(editor.graphs[state.range(0)])
                      : static_cast<CView*>(editor.meter);
    CBitmap target(789, 603);
    CDrawContext context(&target);
    for (auto _ : state) {
        view->setDirty(true);
        if (auto* plot = dynamic_cast<TimePlot*>(view))
            plot->invalid();
        view->draw(&context);
        benchmark::ClobberMemory();
    }
}
// 0 plot, 1 transfer curve, 2 step response, 3-4 large equaliser graphs, 5-6 thumbnails,
// 7 detector thumbnail, 8 meter.
BENCHMARK(BM_DrawOne)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

std::uint64_t gClockMs = 1000;
std::uint64_t benchClock() { return gClockMs; }

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// The product editor itself, open on its effect with the drum-like history: each refresh comes
// due (the clock moves a frame on), every graph is marked dirty, the editor's idle feeds the
// meter, marks the plot and composes the frame.
void BM_ProductEditorRefresh(benchmark::State& state) {
    Environment environment;
    tallowmere::os::setClockForTesting(&benchClock);
    installProductEditor();
    {
        std::unique_ptr<AudioEffect> effect(createEffectInstance(&silentHost));
        auto* plug = dynamic_cast<Plug*>(effect.get());
        auto* editor = plug ? dynamic_cast<PlugEd*>(plug->getEditor()) : nullptr;
        if (!editor) {
            state.SkipWithError("no product editor");
            return;
        }
        plug->setSampleRate(48000.0f);
        plug->setBlockSize(512);
        plug->resume();
        playDrumBursts(*plug);
        static int parent;
        editor->open(&parent);
        editor->idle();
        for (auto _ : state) {
            gClockMs += 34;
            for (cnControl* graph : editor->getGraphViews())
                graph->setDirty(true);
            editor->idle();
            benchmark::ClobberMemory();
        }
        editor->close();
    }
    Plug::setEditorFactory(nullptr);
    tallowmere::os::setClockForTesting(nullptr);
}
BENCHMARK(BM_ProductEditorRefresh)->Unit(benchmark::kMillisecond);

} // namespace
