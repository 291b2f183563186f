// Parse time of a layout of about 100 KB written the way the shipped layout is: nested containers,
// bare attribute values, a few quoted texts, comments and indentation.

#include "editor_framework/xml_parser.h"
#include "editor_framework/xml_attributes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Pages are appended until the text reaches targetBytes, so the result is at least that long and
// the last page may overshoot. Each page holds one comment and one container with 40 children: 20
// knobs and 20 labels.
std::string makeLayout(size_t targetBytes) {
    std::string text = "<?xml version=\"1.0\"?>\n<ui>\n";
    for (int page = 0; text.size() < targetBytes; ++page) {
        text += "  <!-- page " + std::to_string(page) + " -->\n";
        text +=
            "  <CGViewContainer x=0 y=" + std::to_string(page) + " width=789 height=603 background=200 hide=true>\n";
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i);
            // The literal 0 and 5 are appended to n, so i = 3 gives x=30 and y=35.
            text += "    <CCompKnob x=" + n + "0 y=" + n +
                    "5 width=47 height=47 tag=kDynThresh background=500 "
                    "heightofoneimage=47 subpixmaps=61 xoff=0 yoff=0/>\n";
            // The label is the only quoted value, and its text contains an entity.
            text += "    <CTextLabel x=" + n + " y=12 width=80 height=14 txt=\"Label &amp; " + n + "\" style=0/>\n";
        }
        text += "  </CGViewContainer>\n";
    }
    return text + "</ui>\n";
}

void BM_ParseLayout(benchmark::State& state) {
    const std::string layout = makeLayout(100 * 1024);
    std::vector<char> buffer(layout.size());
    size_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The parse changes the buffer, so the original text is copied back before each timed
        // parse, outside the timing; otherwise later iterations would parse text already changed
        // by the previous parse.
        std::memcpy(buffer.data(), layout.data(), layout.size()); // the parse works in place
        state.ResumeTiming();
        XmlNode* root = parseXml(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        elements = 0;
        // The check walks each container's children through the child and ordered links and counts
        // those with a positive width. Every generated knob and label has one, so a correct parse
        // gives 40 per page. It and freeXml run with timing paused.
        for (const XmlNode* page = root->child; page; page = page->ordered)
            for (const XmlNode* e = page->child; e; e = e->ordered)
                elements += getIntAttribute(e, "width") > 0;
        freeXml(root);
        state.ResumeTiming();
    }
    // Reports parse throughput from the bytes of the layout text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * layout.size()));
    state.counters["layout_bytes"] = static_cast<double>(layout.size());
    state.counters["elements"] = static_cast<double>(elements);
    // Shown as time per parse.
    state.counters["per_parse"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseLayout)->Unit(benchmark::kMicrosecond);

// Reading the attributes of every element, as the layout loader does once per view.
void BM_ReadAttributes(benchmark::State& state) {
    std::string layout = makeLayout(100 * 1024);
    // The layout is parsed once, outside the loop, in the string's own storage, so only the
    // attribute reads are timed.
    XmlNode* root = parseXml(layout.data(), layout.size());
    size_t reads = 0;
    for (auto _ : state) {
        int64_t sum = 0;
        reads = 0;
        for (const XmlNode* page = root->child; page; page = page->ordered)
            for (const XmlNode* e = page->child; e; e = e->ordered) {
                // Six integer reads and one string read per element, which gives the 7 added to
                // reads.
                for (const char* name : {"x", "y", "width", "height", "background", "heightofoneimage"})
                    sum += getIntAttribute(e, name);
                benchmark::DoNotOptimize(getStringAttribute(e, "tag"));
                reads += 7;
            }
        benchmark::DoNotOptimize(sum);
    }
    freeXml(root);
    // Shown as time per attribute read.
    state.counters["per_read"] = benchmark::Counter(
        static_cast<double>(reads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadAttributes)->Unit(benchmark::kMicrosecond);

} // namespace
