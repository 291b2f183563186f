#pragma once
// The product's effect with its engine, meters and update state in reach, and the surroundings
// effect tests need: preferences in memory, a bank folder with nothing in it (effects start from
// the factory bank) and a clock the test sets.
#include "core/iplug_editor.h"
#include "core/plug.h"
#include "platform/os/settings_store.h"
#include "platform/vst2/aeff_editor.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class PlugProbe : public Plug {
public:
    // Joins the shared idle timer only when asked (tests tick by hand otherwise).
    explicit PlugProbe(audioMasterCallback host, bool registered = false) : Plug(host, Registration::bySubclass) {
        if (registered)
            registerInstance(this);
    }
    ~PlugProbe() override { unregisterInstance(this); }

    compressor& engineState() { return engine; }
    const OutputMeter& meterState() const { return meter; }
    bool updatePending() const { return engineUpdatePending; }
    std::uint32_t samplesCounted() const { return samplesSinceUpdate; }
    bool rowChangesAutomated() const { return automateRowChanges; }

    // Sets a parameter by its enum name ("kDynThresh") to a real value, as a host would.
    void setReal(const char* name, float real);
    float getReal(const char* name);
    // Every parameter back to its default.
    void setDefaults();
};

// Preferences in a store of their own for the test's life, read afresh, with an empty bank
// folder; the idle timer's clock is the test's (starting at `startMs`) until the end.
class PlugTestEnvironment {
public:
    explicit PlugTestEnvironment(std::uint64_t startMs = 1000);
    ~PlugTestEnvironment();
    PlugTestEnvironment(const PlugTestEnvironment&) = delete;
    PlugTestEnvironment& operator=(const PlugTestEnvironment&) = delete;

    static void setClock(std::uint64_t ms);
    // Sets a stored preference and has the global settings read it.
    void setPreference(const char* name, int value);

    tallowmere::os::MemorySettingsStore store;
};

// An editor that records what the effect asks of it.
class RecordingPlugEditor : public AEffEditor, public iPlugEditor {
public:
    explicit RecordingPlugEditor(AudioEffect* effect) : AEffEditor(effect) {}

    void showCurrentProgram(VstInt32 program) override;
    void applyPreferences() override { ++preferencesApplied; }
    void writeGuiState(cJSON* document, bool isPreset) override;
    void readGuiState(const cJSON* document, bool isPreset) override;

    std::vector<VstInt32> programsShown() const;
    std::atomic<int> preferencesApplied{0};
    // What the last readGuiState saw: the number in "settings"/"page" (-1 for none) and whether
    // there was a document at all.
    int readPage = -1;
    bool readDocument = false;
    std::atomic<int> reads{0};
    int pageToWrite = 7;

private:
    mutable std::mutex mutex;
    std::vector<VstInt32> shown;
};
