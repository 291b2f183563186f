#pragma once
// What the module tells hosts about itself, and how it makes its objects: the factory with the
// maker's information and the one effect class, and the creation of each VST3Wrap with its
// effect. The module entry points (module_entry.cpp) hand out one such factory per process.
#include "adapters/vst3/vst3_wrap.h"
#include "platform/vst3/plugin_factory.h"

#include <string>

// How the class's objects make their effect; handed to createVST3WrapInstance as its context.
struct VST3EffectMaker {
    VST3Wrap::EffectFactory createEffect;
};

// A new VST3Wrap over an effect made by the VST3EffectMaker in `context`, answered as its audio
// processor with one reference; null when it cannot be made.
Steinberg::FUnknown* createVST3WrapInstance(void* context);

// The text form of the class id: "%06X%08X" of 0x565345 and the effect's unique id, then "%02X"
// of each of the first 9 bytes of the product name as they are (00 past its end). Hosts keep
// this id in their projects: it must never change.
std::string vst3ClassIdText(VstInt32 uniqueId, const char* productName);

// A new factory (one reference) with the maker's information and the effect class, whose
// objects make their effects with `maker` (which must outlive the factory).
CPluginFactory* makeVST3Factory(const VST3EffectMaker* maker, CPluginFactory::DestroyHook onDestroy = nullptr);
