#pragma once
// Loading a VST3 module the way hosts do: find the binary inside the bundle for this platform,
// load it, call its entry point, and take its class factory. Unloading reverses it. Used by the
// render tool and the test hosts, which reach the plug-in through nothing else.
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"

#include <memory>
#include <string>

namespace tallowmere::vst3host {

class Vst3Module {
public:
    // `path` is a bundle folder (Name.vst3) or the module binary itself. Null, with `error`
    // saying why, when the module cannot be loaded or gives no factory.
    static std::unique_ptr<Vst3Module> load(const std::string& path, std::string& error);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    // An exported function of the module; null when it has none of that name.
    void* exported(const char* name) const;
    // The binary inside a bundle for this platform and processor:
    // Contents/<arch>-linux/<Name>.so, or Contents/<arch>-win/<Name>.vst3 on Windows.
    static std::string binaryInBundle(const std::string& bundle);

private:
    Vst3Module() = default;

    void* handle = nullptr;
    Steinberg::IPtr<Steinberg::IPluginFactory> pluginFactory;
};

} // namespace tallowmere::vst3host
