#pragma once
// The class factory a module hands its host: the maker's information and the classes it can
// create, each with its class information and a creation function. The host reads the
// information in any of the three versions of the factory interface and asks for instances by
// class id and interface id.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <vector>

class CPluginFactory : public Steinberg::IPluginFactory3 {
public:
    // Makes one new object of a class (with one reference held by the caller); null on failure.
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);
    // Told when the factory is about to be deleted (its last reference went), so a module that
    // hands out one factory per process can make a new one next time.
    using DestroyHook = void (*)(CPluginFactory* factory);

    explicit CPluginFactory(const Steinberg::PFactoryInfo& info, DestroyHook onDestroy = nullptr);
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // Adds a class; `context` is handed to `create` for each new object.
    void registerClass(const Steinberg::PClassInfo2& info, CreateFunction create, void* context = nullptr);

    // ---- FUnknown ----
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // ---- IPluginFactory ----
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    // Creates an object of class `cid` and answers its interface `iid` (kNoInterface when the
    // class is unknown or the object has no such interface; kOutOfMemory when creation failed).
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;

    // ---- IPluginFactory2 / IPluginFactory3 ----
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    // The factory needs nothing from the host.
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
    struct ClassEntry {
        Steinberg::PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    const ClassEntry* entry(Steinberg::int32 index) const;

    tallowmere::vst3::RefCount refCount;
    Steinberg::PFactoryInfo factoryInfo;
    DestroyHook destroyHook;
    std::vector<ClassEntry> classes;
};
