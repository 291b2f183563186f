/*
 * Keeps the maker's information and a list of registered classes, each with its class information,
 * creation function and context, and answers all three versions of the factory interface from that
 * list. The host's class index is the order of registration. createInstance finds a class by its
 * id, makes an object and hands back the interface asked for. The last release tells the destroy
 * hook and then deletes the factory.
 */
#include "platform/vst3/plugin_factory.h"

#include "platform/vst3/utf16_text.h"

#include <cstring>

using namespace Steinberg;
using tallowmere::vst3::queryInterfaces;
using tallowmere::vst3::widenText;

CPluginFactory::CPluginFactory(const PFactoryInfo& info, DestroyHook onDestroy)
    : factoryInfo(info),
      destroyHook(onDestroy) {}

CPluginFactory::~CPluginFactory() = default;

void CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
    // Duplicate class ids are not refused; createInstance uses the first one registered.
    classes.push_back({info, create, context});
}

const CPluginFactory::ClassEntry* CPluginFactory::entry(int32 index) const {
    // A negative index or one at or past the count gives null, which callers answer with
    // kInvalidArgument; with two classes, index 2 is refused.
    return index >= 0 && static_cast<std::size_t>(index) < classes.size() ? &classes[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// ---- FUnknown ----

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj) {
    // FUnknown is answered through IPluginFactory3, the first listed.
    return queryInterfaces<IPluginFactory3, IPluginFactory2, IPluginFactory>(this, iid, obj);
}

uint32 PLUGIN_API CPluginFactory::addRef() { return refCount.addRef(); }

uint32 PLUGIN_API CPluginFactory::release() {
    // The count is kept in a local, so the value returned after delete reads nothing from the
    // deleted object.
    const uint32 remaining = refCount.release();
    if (remaining == 0) {
        // Told first, so the module never hands out a factory that is being deleted.
        if (destroyHook)
            destroyHook(this);
        delete this;
    }
    return remaining;
}

// ---- IPluginFactory ----

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() { return static_cast<int32>(classes.size()); }

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    const ClassEntry* found = entry(index);
    if (!info || !found)
        return kInvalidArgument;
    *info = PClassInfo(found->info.cid, found->info.cardinality, found->info.category, found->info.name);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!cid || !iid || !obj)
        return kInvalidArgument;
    *obj = nullptr;
    for (const ClassEntry& c : classes) {
        // Only the first registered class with this id is tried.
        if (!FUnknownPrivate::iidEqual(c.info.cid, cid))
            continue;
        FUnknown* instance = c.create(c.context);
        if (!instance)
            return kOutOfMemory;
        // The answer holds its own reference; the creation reference goes either way.
        const tresult result = instance->queryInterface(reinterpret_cast<const char*>(iid), obj);
        instance->release();
        // Any answer other than kResultOk from the object, including an unknown interface id, is
        // reported as kNoInterface.
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

// ---- IPluginFactory2 / IPluginFactory3 ----

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const ClassEntry* found = entry(index);
    if (!info || !found)
        return kInvalidArgument;
    *info = found->info;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const ClassEntry* found = entry(index);
    if (!info || !found)
        return kInvalidArgument;
    const PClassInfo2& c = found->info;
    *info = PClassInfoW();
    // The class id, category and subcategories stay 8-bit and are copied byte for byte; only name,
    // vendor and the two versions are widened to UTF-16, each given its field's capacity in
    // characters.
    std::memcpy(info->cid, c.cid, sizeof(TUID));
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    widenText(c.name, info->name, PClassInfo::kNameSize);
    info->classFlags = c.classFlags;
    std::memcpy(info->subCategories, c.subCategories, sizeof info->subCategories);
    widenText(c.vendor, info->vendor, PClassInfoW::kVendorSize);
    widenText(c.version, info->version, PClassInfoW::kVersionSize);
    widenText(c.sdkVersion, info->sdkVersion, PClassInfoW::kVersionSize);
    return kResultOk;
}

// Ignores the context, so nothing is kept from the host.
tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown*) { return kResultOk; }
