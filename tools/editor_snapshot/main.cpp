// tallowmere-editor-snapshot [--program N] [--seconds S] OUTDIR
// Pictures of the product editor without a display: an effect with its editor, the factory bank
// loaded and program N chosen (1 to 16, as hosts and the render tool count them; 3 unless told),
// the render tool's drum loop played through it for S seconds (8 unless told, the demo's length)
// so that the meter, the history and the gain reduction show it at work, then the editor drawn by
// the headless window system into OUTDIR/editor.png (full), OUTDIR/editor-compact.png,
// OUTDIR/pages/NN-name.png (each detail page of the lower panel) and OUTDIR/pages/setup-*.png and
// mod-save-*.png (the setup and mod-save windows, one picture per tab).
#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor/windows/mod_save_window.h"
#include "editor/windows/setup_window.h"
#include "editor_framework/cg_frame.h"
#include "platform/os/files.h"
#include "platform/os/resources.h"
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cbutton.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/headless/headless_window_system.h"
#include "tools/render/test_signals.h"

#include <cjson/cJSON.h>

#include <algorithm>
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
constexpr const char* kSetupFiles[SetupWindow::kMaxTabs] = {"setup-1-mouse-and-meter", "setup-2-misc",
                                                            "setup-3-credits"};
constexpr const char* kModSaveFiles[2] = {"mod-save-1-save-mod", "mod-save-2-export-mod-bank"};
// Editor around a window's picture, so that it is seen where it sits.
constexpr CCoord kWindowMargin = 12;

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

// The render tool's drum loop (the demo's input) through the effect, as a host plays it.
void playDrums(Plug& plug, double seconds) {
    constexpr double kRate = 48000.0;
    constexpr std::size_t kBlock = 512;
    plug.setSampleRate(static_cast<float>(kRate));
    plug.setBlockSize(static_cast<VstInt32>(kBlock));
    plug.resume();
    tallowmere::render::SignalSpec spec;
    spec.kind = tallowmere::render::SignalSpec::kDrums;
    spec.seconds = seconds;
    tallowmere::render::SignalGenerator drums(spec, kRate);
    tallowmere::render::Audio block;
    std::vector<float> left(kBlock), right(kBlock), key(kBlock, 0.0f), outL(kBlock), outR(kBlock);
    float* inputs[4] = {left.data(), right.data(), key.data(), key.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    while (const std::size_t n = drums.generate(block, kBlock)) {
        std::transform(block[0].begin(), block[0].end(), left.begin(), [](double x) { return static_cast<float>(x); });
        std::transform(block[1].begin(), block[1].end(), right.begin(), [](double x) { return static_cast<float>(x); });
        plug.processReplacing(inputs, outputs, static_cast<VstInt32>(n));
    }
}

// Idles the editor until the picture has settled (meters and plot refresh on the 30 Hz tick).
void settle(PlugEd& editor) {
    for (int i = 0; i < 12; ++i)
        editor.idle();
}

bool savePart(const CBitmap& shown, const CRect& part, const std::string& path) {
    CRect r = part;
    r.left = std::max<CCoord>(r.left, 0);
    r.top = std::max<CCoord>(r.top, 0);
    r.right = std::min<CCoord>(r.right, shown.getWidth());
    r.bottom = std::min<CCoord>(r.bottom, shown.getHeight());
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    CBitmap picture(static_cast<int32_t>(r.width()), static_cast<int32_t>(r.height()));
    for (CCoord y = 0; y < r.height(); ++y)
        std::memcpy(picture.getBits() + y * picture.getBitsStride(),
                    shown.getBits() + (r.top + y) * shown.getBitsStride() + r.left * 4,
                    static_cast<std::size_t>(r.width() * 4));
    return writePng(picture, path.c_str());
}

template <class View>
View* findView(PlugEd& editor) {
    for (int32_t i = 0; i < editor.getControlCount(); ++i) {
        if (auto* view = dynamic_cast<View*>(editor.getControl(i)))
            return view;
    }
    return nullptr;
}

// A click on the header's kick button with that tag, as the editor hears it.
bool pressKick(PlugEd& editor, int32_t tag) {
    for (int32_t i = editor.findNextControl(tag, -1); i >= 0; i = editor.findNextControl(tag, i)) {
        if (auto* kick = dynamic_cast<CKickButton*>(editor.getControl(i))) {
            kick->setValue(1.0f);
            editor.valueChanged(kick);
            kick->setValue(0.0f);
            return true;
        }
    }
    return false;
}

// One picture per tab of a window the kick button `tag` opens and closes; each tab is chosen with a
// click in the window's tab strip, as a user chooses it.
template <class Window>
bool saveWindowTabs(PlugEd& editor, CHeadlessWindow& shown, int32_t tag, int32_t tabs, const char* const* files,
                    const std::string& dir) {
    auto* window = findView<Window>(editor);
    if (!window || !pressKick(editor, tag))
        return false;
    settle(editor);
    bool ok = true;
    const CRect r = window->getFrameRect();
    for (int32_t tab = 0; tab < tabs; ++tab) {
        const CCoord w = r.width() / tabs;
        shown.click(r.left + tab * w + w / 2, r.top + r.height() / 16);
        settle(editor);
        const CRect part(r.left - kWindowMargin, r.top - kWindowMargin, r.right + kWindowMargin,
                         r.bottom + kWindowMargin);
        ok = savePart(shown.getShown(), part, dir + "pages/" + files[tab] + ".png") && ok;
    }
    // Back to the first tab, then closed, as the editor had it.
    shown.click(r.left + r.width() / (2 * tabs), r.top + r.height() / 16);
    return pressKick(editor, tag) && ok;
}

int usage(const char* why) {
    if (why)
        std::fprintf(stderr, "tallowmere-editor-snapshot: %s\n", why);
    std::fprintf(stderr, "usage: tallowmere-editor-snapshot [--program N] [--seconds S] OUTDIR\n"
                         "  --program N   program 1 to 16 of the factory bank (3 unless told)\n"
                         "  --seconds S   seconds of the drum loop played before drawing, 0 to 60 (8 unless told)\n");
    return 2;
}

// A whole number or a number, all of the text; nothing else.
bool readNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    int program = 3;
    double seconds = 8.0;
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        double value = 0.0;
        if (arg == "--program") {
            if (i + 1 >= argc || !readNumber(argv[++i], value) || value != static_cast<int>(value) || value < 1 ||
                value > kNumPrograms)
                return usage("--program takes a program number from 1 to 16");
            program = static_cast<int>(value);
        } else if (arg == "--seconds") {
            if (i + 1 >= argc || !readNumber(argv[++i], value) || !(value >= 0.0 && value <= 60.0))
                return usage("--seconds takes a number of seconds from 0 to 60");
            seconds = value;
        } else if (!arg.empty() && arg[0] != '-' && outDir.empty()) {
            outDir = arg;
        } else {
            return usage(nullptr);
        }
    }
    if (outDir.empty())
        return usage("no output folder given");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(outDir) / "pages", ec);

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
    plug->setProgram(program - 1);
    char name[64] = {};
    plug->getProgramName(name, sizeof name);

    static int parent;
    bool ok = true;
    const std::string dir = outDir + "/";
    for (int mode : {1, 0}) {
        // The meter shows the level since it last looked: the loop again for each view.
        playDrums(*plug, seconds);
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
                const CRect lower(0, PlugEd::kCompactHeight, window->getShown().getWidth(), PlugEd::kFullHeight);
                ok = savePart(window->getShown(), lower, dir + "pages/" + kPageFiles[page - 1] + ".png") && ok;
            }
            applyViewState(*editor, 1, 0);
            settle(*editor);
            const auto* setup = findView<SetupWindow>(*editor);
            ok = setup &&
                 saveWindowTabs<SetupWindow>(*editor, *window, kGUISetup, setup->getTabCount(), kSetupFiles, dir) && ok;
            ok = saveWindowTabs<ModSaveWindow>(*editor, *window, kGUISaveMods, 2, kModSaveFiles, dir) && ok;
        }
        editor->close();
    }
    effect.reset();
    setWindowSystem(nullptr);
    if (!ok) {
        std::fprintf(stderr, "Could not draw or write the pictures into %s\n", outDir.c_str());
        return 1;
    }
    std::printf("Program %d: %s, after %g s of the drum loop\n", program, name, seconds);
    std::printf("Editor pictures: %seditor.png, %seditor-compact.png, %spages/\n", dir.c_str(), dir.c_str(),
                dir.c_str());
    return 0;
}
