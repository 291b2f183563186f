// tallowmere-editor-snapshot [--program N] [--seconds S] OUTDIR
// Pictures of the product editor without a display: an effect with its editor, the factory bank
// loaded and program N chosen (3 unless told), a drum-like signal played through it for S seconds
// (2 unless told) so the meter and history show a level, then the editor drawn by the headless
// window system into OUTDIR/editor.png (full), OUTDIR/editor-compact.png and
// OUTDIR/pages/NN-name.png (each detail page of the lower panel).
#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "platform/os/files.h"
#include "platform/os/resources.h"
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/headless/headless_window_system.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kPageFiles[12] = {"01-sidechain-eq",
                                        "02-threshold",
                                        "03-ratio",
                                        "04-attack",
                                        "05-release",
                                        "06-auto-release",
                                        "07-main-eq",
                                        "08-detector",
                                        "09-threshold-ratio-shared",
                                        "10-attack-release-shared",
                                        "11-transient-shaper-clip-limiter",
                                        "12-global"};

VstIntPtr quietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// The editor's view state as a state document would carry it.
void applyViewState(PlugEd& editor, int mode, int page) {
    cJSON* document = cJSON_CreateObject();
    cJSON* settings = cJSON_AddObjectToObject(document, "settings");
    cJSON_AddNumberToObject(settings, "currentPage", mode);
    cJSON_AddNumberToObject(settings, "advancedPage", page);
    editor.readGuiState(document, true);
    cJSON_Delete(document);
}

// Decaying noise bursts on every beat with a low thump: enough to move meter and history.
void playDrums(Plug& plug, double seconds) {
    constexpr int kRate = 48000;
    constexpr int kBlock = 512;
    plug.setSampleRate(static_cast<float>(kRate));
    plug.setBlockSize(kBlock);
    plug.resume();
    std::vector<float> left(kBlock), right(kBlock), keyL(kBlock), keyR(kBlock), outL(kBlock), outR(kBlock);
    float* inputs[4] = {left.data(), right.data(), keyL.data(), keyR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    uint32_t noise = 22222;
    const long total = static_cast<long>(seconds * kRate);
    for (long start = 0; start < total; start += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            const long n = start + i;
            const double beat = static_cast<double>(n % (kRate / 2)) / kRate;
            noise = noise * 1664525u + 1013904223u;
            const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
            const double hit = std::exp(-beat * 30.0) * (0.25 * white + 0.35 * std::sin(2 * M_PI * 60.0 * beat));
            left[i] = right[i] = static_cast<float>(hit);
            keyL[i] = keyR[i] = 0.0f;
        }
        plug.processReplacing(inputs, outputs, kBlock);
    }
}

// Idles the editor until the picture has settled (meters and plot refresh on the 30 Hz tick).
void settle(PlugEd& editor) {
    for (int i = 0; i < 12; ++i)
        editor.idle();
}

bool savePart(const CBitmap& shown, int top, int height, const std::string& path) {
    CBitmap part(shown.getWidth(), height);
    for (int y = 0; y < height && top + y < shown.getHeight(); ++y)
        std::memcpy(part.getBits() + y * part.getBitsStride(), shown.getBits() + (top + y) * shown.getBitsStride(),
                    static_cast<std::size_t>(shown.getBitsStride()));
    return writePng(part, path.c_str());
}

int usage() {
    std::fprintf(stderr, "usage: tallowmere-editor-snapshot [--program N] [--seconds S] OUTDIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int program = 3;
    double seconds = 2.0;
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--program" && i + 1 < argc)
            program = std::atoi(argv[++i]);
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!arg.empty() && arg[0] != '-' && outDir.empty())
            outDir = arg;
        else
            return usage();
    }
    if (outDir.empty() || program < 0 || program >= kNumPrograms || !(seconds >= 0.0 && seconds <= 60.0))
        return usage();
    std::filesystem::create_directories(std::filesystem::path(outDir) / "pages");

    CHeadlessWindowSystem windows;
    setWindowSystem(&windows);
    installProductEditor();
    std::unique_ptr<AudioEffect> effect(createEffectInstance(&quietHost));
    auto* plug = dynamic_cast<Plug*>(effect.get());
    auto* editor = plug ? dynamic_cast<PlugEd*>(plug->getEditor()) : nullptr;
    if (!editor) {
        std::fprintf(stderr, "The effect made no product editor\n");
        return 1;
    }
    const tallowmere::os::Resource bank = tallowmere::os::findResource("factory_bank", "vxb");
    if (bank) {
        std::vector<unsigned char> bytes(bank.data, bank.data + bank.size);
        plug->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false);
    }
    plug->setProgram(program);
    playDrums(*plug, seconds);

    static int parent;
    bool ok = true;
    const std::string dir = outDir + "/";
    for (int mode : {1, 0}) {
        applyViewState(*editor, mode, 0);
        editor->open(&parent);
        settle(*editor);
        auto* window = static_cast<CHeadlessWindow*>(editor->getFrame()->getPlatformWindow());
        const std::string path = dir + (mode ? "editor.png" : "editor-compact.png");
        ok = window->savePng(path.c_str()) && ok;
        if (mode == 1) {
            for (int page = 1; page <= 12; ++page) {
                applyViewState(*editor, 1, page);
                settle(*editor);
                ok = savePart(window->getShown(), PlugEd::kCompactHeight, PlugEd::kFullHeight - PlugEd::kCompactHeight,
                              dir + "pages/" + kPageFiles[page - 1] + ".png") &&
                     ok;
            }
            applyViewState(*editor, 1, 0);
        }
        editor->close();
    }
    effect.reset();
    setWindowSystem(nullptr);
    if (!ok) {
        std::fprintf(stderr, "Could not write the pictures into %s\n", outDir.c_str());
        return 1;
    }
    std::printf("Editor pictures: %seditor.png, %seditor-compact.png, %spages/\n", dir.c_str(), dir.c_str(),
                dir.c_str());
    return 0;
}
