/*
 * Creates and holds the module's single plug-in group. NewPlugIn builds a CStovarkGroup under the
 * process lock, initialises it (which registers the "NoUIView" view kind) and publishes it in an
 * atomic pointer that RTAS_PlugInGroup reads. deletePlugInGroup takes that pointer back and
 * deletes the group. createEffectTypes builds the four effect types, each with a creator that
 * makes either an AudioSuite or a real-time process.
 */
#include "adapters/rtas/stovark_group.h"

#include "adapters/rtas/stovark_process.h"
#include "adapters/rtas/template_custom_ui.h"
#include "platform/rtas/rtas_exports.h"
#include "platform/rtas/rtas_views.h"

#include <atomic>
#include <memory>
#include <new>

namespace {

constexpr char kManufacturerNames[] = "Brindlex\nBNX";
constexpr char kProductNames[] = "Brindlex Tallowmere\nTallowmere";
constexpr int32_t kVersion = 1;
constexpr int32_t kGroupCapability = 14;
constexpr int32_t kAudioSuiteKitSetting = 6;

// Null until NewPlugIn succeeds, and again after deletePlugInGroup.
std::atomic<CStovarkGroup*> group{nullptr};

} // namespace

CStovarkGroup::CStovarkGroup() {
    DefineManufacturerNamesAndID(kManufacturerNames, RTAS_FourCC("BNXA"));
    DefinePlugInNamesAndVersion(kProductNames, kVersion);
    AddGroupCapability(kGroupCapability);
}

void CStovarkGroup::initialize() {
    CEffectGroup::initialize();
    RTAS_RegisterViewKind("NoUIView", &CStovarkView::Make);
}

void CStovarkGroup::createEffectTypes() {
    // The mono AudioSuite type is built first and serves as the template the other three types
    // copy from.
    auto monoAS = std::make_unique<CEffectTypeAS>(RTAS_FourCC("ASMN"));
    monoAS->SetKitSetting(kAudioSuiteKitSetting);
    monoAS->AddCapability(8);
    monoAS->AddCapability(29);
    monoAS->SetTypeSettings(0, 0, 0);
    monoAS->SetStemFormats(RTAS_StemFormatFromLayout(0), RTAS_StemFormatFromLayout(0));
    monoAS->SetProductID(RTAS_FourCC("VORE"));
    monoAS->SetCreator(&createAudioSuiteProcess);

    auto monoRT = std::make_unique<CEffectTypeRTAS>(RTAS_FourCC("RTMN"));
    // Copies the mono AudioSuite definition, capabilities included, before the real-time creator
    // and capabilities are set.
    monoRT->copyTypeDefinition(*monoAS);
    monoRT->SetCreator(&createRealTimeProcess);
    monoRT->AddCapability(5);
    monoRT->AddCapability(39);
    monoRT->AddCapability(48);

    auto stereoAS = std::make_unique<CEffectTypeAS>(RTAS_FourCC("ASST"));
    auto stereoRT = std::make_unique<CEffectTypeRTAS>(RTAS_FourCC("RTST"));
    // Copied from the mono real-time type, so it carries the real-time creator and that type's
    // capabilities before its own settings and layout 1 formats.
    stereoRT->copyTypeDefinition(*monoRT);
    stereoRT->AddCapability(29);
    stereoRT->SetTypeSettings(1, 1, 0);
    stereoRT->SetStemFormats(RTAS_StemFormatFromLayout(1), RTAS_StemFormatFromLayout(1));

    // Copies the stereo real-time type whole, then switches only the creator to AudioSuite.
    stereoAS->copyTypeDefinition(*stereoRT);
    stereoAS->SetCreator(&createAudioSuiteProcess);

    for (CEffectType* type : {static_cast<CEffectType*>(monoAS.get()), static_cast<CEffectType*>(monoRT.get()),
                              static_cast<CEffectType*>(stereoAS.get()), static_cast<CEffectType*>(stereoRT.get())})
        type->SetNames(kProductNames);
    // Each release hands ownership to the group; the real-time types are registered before the
    // AudioSuite ones.
    AddEffectType(monoRT.release());
    AddEffectType(stereoRT.release());
    AddEffectType(monoAS.release());
    AddEffectType(stereoAS.release());
}

CEffectProcess* createAudioSuiteProcess() {
    try {
        // A failed construction returns null, so no exception crosses into the host.
        return new CStovarkProcessAS;
    } catch (...) {
        return nullptr;
    }
}

CEffectProcess* createRealTimeProcess() {
    try {
        return new CStovarkProcessRTAS;
    } catch (...) {
        return nullptr;
    }
}

CEffectGroup* RTAS_PlugInGroup() { return group.load(); }

extern "C" RTAS_EXPORT RTAS_Result NewPlugIn(void*) {
    try {
        std::lock_guard lock(RTAS_ProcessLock());
        // A module opened twice keeps its group: the host may hold it, and processes made from
        // its types, from the first time.
        if (group.load())
            return kRTAS_NoErr;
        // If initialize throws, the unique_ptr deletes the unfinished group and the catch turns
        // the error into a result, keeping a CDAEError's own code.
        std::unique_ptr<CStovarkGroup> made(new (std::nothrow) CStovarkGroup);
        if (!made)
            return kRTAS_ErrOutOfMemory;
        // Offered to the host only once it is initialised; one that fails is not kept.
        made->initialize();
        group.store(made.release());
        return kRTAS_NoErr;
    } catch (const CDAEError& e) {
        return e.GetErrorCode();
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

void deletePlugInGroup() {
    try {
        std::lock_guard lock(RTAS_ProcessLock());
        // The pointer is detached before the group is deleted, so RTAS_PlugInGroup gives null from
        // then on; any exception is swallowed.
        delete group.exchange(nullptr);
    } catch (...) {
    }
}
