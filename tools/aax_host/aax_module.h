#pragma once
// Loading an AAX module of our layer the way a host does: find the binary inside the bundle,
// load it, take its exports and start it up. Unloading shuts it down first.
#include "platform/aax/aax_exports.h"

#include <memory>
#include <string>

namespace tallowmere::aaxhost {

class AaxModule {
public:
    // `path` is a bundle folder (Name.aaxplugin) or the module binary itself. Null, with `error`
    // saying why, when the module cannot be loaded or lacks an export.
    static std::unique_ptr<AaxModule> load(const std::string& path, std::string& error);
    ~AaxModule();
    AaxModule(const AaxModule&) = delete;
    AaxModule& operator=(const AaxModule&) = delete;

    // Contents/<arch>-linux/<Name>.so, or Contents/x64/<Name>.aaxplugin on Windows.
    static std::string binaryInBundle(const std::string& bundle);
    // An exported function of the module; null when it has none of that name.
    void* exported(const char* name) const;

    ACFRegisterPluginProc registerPlugin = nullptr;
    ACFRegisterComponentProc registerComponent = nullptr;
    ACFStartupProc startup = nullptr;
    ACFShutdownProc shutdown = nullptr;
    ACFGetSDKVersionProc getSDKVersion = nullptr;
    ACFCanUnloadNowProc canUnloadNow = nullptr;
    ACFGetClassFactoryProc getClassFactory = nullptr;

private:
    AaxModule() = default;
    void* handle = nullptr;
    bool started = false;
};

} // namespace tallowmere::aaxhost
