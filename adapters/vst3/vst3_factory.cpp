/*
 * Builds the plugin factory that registers the one effect class, and makes each effect object a
 * host asks for. The class id text is made from the unique id and product name, parsed once into a
 * binary id and kept in a static class info. Every factory made afterwards registers that same
 * info, with the maker as each object's creation context.
 */
#include "adapters/vst3/vst3_factory.h"

#include "platform/vst3/class_id.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstdio>
#include <new>

using namespace Steinberg;

namespace {

constexpr VstInt32 kUniqueId = fourCharCode("ZRTq");
constexpr const char* kProductName = "Tallowmere";
// The code of the letters V, S and E that leads every class id of ours.
constexpr unsigned kClassIdPrefix = 0x565345;

const PClassInfo2& effectClassInfo() {
    // Built once: the id text is parsed the first time a factory is made.
    static const PClassInfo2 info = [] {
        TUID cid = {};
        tallowmere::vst3::classIdFromText(vst3ClassIdText(kUniqueId, kProductName).c_str(), cid);
        return PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, kProductName, 0, "Fx|Dynamics", "",
                           "1.0", "VST 3.0.2");
    }();
    return info;
}

} // namespace

FUnknown* createVST3WrapInstance(void* context) {
    const auto* maker = static_cast<const VST3EffectMaker*>(context);
    // The context is the maker registered in makeVST3Factory; VST3Wrap's constructor throws
    // bad_alloc when no effect can be made, so that failure also answers null.
    if (!maker)
        return nullptr;
    try {
        return static_cast<Vst::IAudioProcessor*>(new VST3Wrap(maker->createEffect));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string vst3ClassIdText(VstInt32 uniqueId, const char* productName) {
    char text[33];
    std::snprintf(text, sizeof text, "%06X%08X", kClassIdPrefix, static_cast<unsigned>(uniqueId));
    std::string id = text;
    bool ended = productName == nullptr;
    // 6 + 8 hex digits and then 9 bytes of two digits each give 32 characters, hence text[33].
    // From the first zero byte on, every byte reads 00, so a null or short name is never read past
    // its end. For example, a 3-letter name gives 3 pairs and then six "00".
    for (int i = 0; i < 9; ++i) {
        const unsigned char c = ended ? 0 : static_cast<unsigned char>(productName[i]);
        ended = ended || c == 0;
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(c));
        id += text;
    }
    return id;
}

CPluginFactory* makeVST3Factory(const VST3EffectMaker* maker, CPluginFactory::DestroyHook onDestroy) {
    const PFactoryInfo info("Brindlex", "https://www.brindlex.example", "support@brindlex.example",
                            PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory(info, onDestroy);
    factory->registerClass(effectClassInfo(), &createVST3WrapInstance, const_cast<VST3EffectMaker*>(maker));
    return factory;
}
