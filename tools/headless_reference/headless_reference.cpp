#include "tools/headless_reference/headless_reference.h"

#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "platform/vstgui/headless/headless_window_system.h"

#include <cstring>

namespace tallowmere::viewhost {
namespace {

VstIntPtr quietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

} // namespace

std::unique_ptr<CBitmap> drawHeadless(const std::vector<char>& chunk, std::string& error) {
    CHeadlessWindowScope headless; // for this one drawing
    installProductEditor();
    std::unique_ptr<AudioEffect> effect(createEffectInstance(&quietHost));
    auto* plug = dynamic_cast<Plug*>(effect.get());
    auto* editor = plug ? dynamic_cast<PlugEd*>(plug->getEditor()) : nullptr;
    if (!editor) {
        error = "the effect made no product editor";
        return nullptr;
    }
    std::vector<char> bytes = chunk;
    bytes.push_back('\0'); // read as text in place, as the module's own copy is
    plug->setChunk(bytes.data(), static_cast<VstInt32>(chunk.size()), false);
    static int parent;
    editor->open(&parent);
    // The meter and the plot refresh on the editor's 30 Hz tick; a few idles settle everything.
    for (int i = 0; i < 12; ++i)
        editor->idle();
    auto* window = static_cast<CHeadlessWindow*>(editor->getFrame()->getPlatformWindow());
    const CBitmap& shown = window->getShown();
    auto picture = std::make_unique<CBitmap>(shown.getWidth(), shown.getHeight());
    std::memcpy(picture->getBits(), shown.getBits(),
                static_cast<std::size_t>(shown.getBitsStride()) * shown.getHeight());
    editor->close();
    effect.reset();
    return picture;
}

} // namespace tallowmere::viewhost
