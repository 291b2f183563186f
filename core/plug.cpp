#include "core/plug.h"

#include "core/audio_thread_scope.h"
#include "core/global_settings.h"
#include "core/iplug_editor.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/plug_display.h"
#include "core/state_document.h"
#include "platform/os/clock.h"
#include "platform/os/product.h"
#include "platform/os/resources.h"
#include "platform/vst2/aeff_editor.h"
#include "platform/vst2/text_copy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

using tallowmere::JsonPtr;
using tallowmere::onAudioThread;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr VstInt32 kCompareRows = 8;

std::atomic<Plug::EditorFactory> editorFactory{nullptr};

// Preference values index lists of four; anything stored (or -1 for none) picks one of them.
int floorMod4(int value) { return ((value % 4) + 4) % 4; }

} // namespace

void Plug::setEditorFactory(EditorFactory factory) { editorFactory.store(factory); }

Plug::Preferences Plug::readPreferences(const GlobalSettings& settings) {
    const bool stored = settings.hasStoredValues();
    auto value = [&](const char* name) { return stored ? settings.getValue(name) : -1; };
    static constexpr int kDecimations[4] = {1, 2, 5, 10}; // "100%", "50%", "20%", "10%"
    Preferences p;
    p.clipThreshold = value("Clip threshold") == 0 ? OutputMeter::kClipAtZeroDb : OutputMeter::kClipBelowZeroDb;
    p.meterType = floorMod4(value("Meter Type"));
    p.historyShowsKey = value("Graph Display") != 0;
    p.historyDecimation = kDecimations[floorMod4(value("Logging Speed"))];
    p.automateRowChanges = value("A/B Automation") != 0;
    return p;
}

Plug::Plug(audioMasterCallback audioMaster) : Plug(audioMaster, Registration::bySubclass) { registerInstance(this); }

Plug::Plug(audioMasterCallback audioMaster, Registration)
    : PlugBaseJSON(audioMaster, kNumPrograms, kNumParams, fourCharCode("ZRTq"), staticParamTable(), kCompareRows) {
    parseParamEnumText();
    meterType = 0;
    setNumInputs(4);
    setRowSelectorParameter(kABBank);
    if (const EditorFactory makeEditor = editorFactory.load()) {
        try {
            if (AEffEditor* made = makeEditor(*this))
                setEditor(made);
        } catch (...) {
            // Without an editor the effect still processes, saves and loads.
        }
    }
    GlobalSettings& settings = GlobalSettings::instance();
    if (const tallowmere::os::Resource defaults = tallowmere::os::findResource("defaults", "json"))
        settings.setDefaults(defaults.text());
    applyGlobalPreferences();
    settings.loadDefaultBank("Default Bank.vxb", "Factory Bank.vxb", *this, bankPath);
    resume();
    engineUpdatePending = false;
}

Plug::~Plug() {
    unregisterInstance(this);
    // The editor goes while the whole effect still exists: it may ask the effect on its way out.
    delete editor; // leaves the effect as it goes
}

iPlugEditor* Plug::editorHooks() const { return dynamic_cast<iPlugEditor*>(editor); }

// ---- Audio ----

EngineSettings Plug::currentSettings(double rate) {
    EngineSettings settings = readEngineSettings(params, rate);
    limitLookahead(settings, latencyLimit.load(kRelaxed), engine.splitMode.load(kRelaxed));
    return settings;
}

void Plug::applySettings() {
    applyEngineSettings(engine, currentSettings(getSampleRate()));
    engine.historyShowsKey = historyShowsKey.load(kRelaxed);
    engine.historyDecimation = historyDecimation.load(kRelaxed);
}

template <class Sample>
void Plug::runBlock(Sample** inputs, Sample** outputs, VstInt32 frames) {
    // Changes made since the last block, from any thread, take effect from this block's start.
    const std::uint64_t version = settingsVersion.load(std::memory_order_acquire);
    if (version != appliedVersion) {
        appliedVersion = version;
        applySettings();
    }
    if (!inputs || !outputs)
        return;
    // Main channels first, then the side chain; without a last output the block is mono and
    // has one side-chain channel fewer too.
    int mains = cEffect.numOutputs;
    int sides = cEffect.numInputs - mains;
    if (mains > 0 && !outputs[mains - 1]) {
        --mains;
        --sides;
    }
    if (mains < 1 || !outputs[0])
        return;
    mains = std::min(mains, compressor::kMaxChannels);
    sides = std::max(sides, 0);
    if constexpr (std::is_same_v<Sample, float>)
        engine.process(inputs, outputs, frames, mains, sides);
    else
        engine.processDouble(inputs, outputs, frames, mains, sides);
    meter.measure(outputs, mains, frames);
}

void Plug::processFloat(float** inputs, float** outputs, VstInt32 frames) { runBlock(inputs, outputs, frames); }

void Plug::processDouble(double** inputs, double** outputs, VstInt32 frames) { runBlock(inputs, outputs, frames); }

void Plug::resume() {
    wantEvents();
    const double rate = getSampleRate();
    {
        std::lock_guard lock(engineMutex);
        const std::uint64_t version = settingsVersion.load(std::memory_order_acquire);
        applySettings();
        appliedVersion = version;
        // After the settings: the ramps jump to their targets, so a resumed effect starts at its
        // settings rather than gliding to them.
        engine.reset();
        engine.setSampleRate(rate);
        engine.prepare(getBlockSize());
    }
    // The display copy, the latency and the filter designs at the new rate.
    requestEngineUpdate(true);
    // A host reads the latency of the effect it resumes (after a rate change, say), so it is
    // right at once rather than at the next tick; it needs no change report.
    if (!onAudioThread())
        storeLatency();
    meter.setBallistics(meterType, rate);
    meter.clear();
}

void Plug::setBlockSize(VstInt32 size) {
    PlugBaseJSON::setBlockSize(size);
    std::lock_guard lock(engineMutex);
    engine.prepare(size);
}

// ---- Engine update ----

void Plug::updateEngine(bool force) {
    settingsVersion.fetch_add(1, std::memory_order_release);
    const double rate = getSampleRate();
    const EngineSettings settings = currentSettings(rate);
    {
        std::lock_guard lock(displayMutex);
        displaySettings = settings;
        configureDisplayDetector(displayDetector, settings, rate);
    }
    // Raised once the settings are in place, and again once the designs (which fix the split
    // mode the audio runs with) are: a check between the two is followed by another.
    latencyCheckDue.store(true, std::memory_order_release);

    // The filter designs are costly: at most one per clock tick, unless forced or enough audio
    // has passed since the counter was last cleared.
    const auto tick = static_cast<std::int64_t>(tallowmere::os::monotonicMilliseconds() / kTickMilliseconds);
    if (samplesSinceUpdate.load(kRelaxed) < kSamplesPerUpdate) {
        if (tick == lastUpdateTick.load(kRelaxed) && !force) {
            engineUpdatePending = true;
            return;
        }
    } else {
        samplesSinceUpdate.store(0, kRelaxed);
    }
    lastUpdateTick.store(tick, kRelaxed);
    {
        std::lock_guard lock(engineMutex);
        designEngineFilters(engine, settings);
    }
    latencyCheckDue.store(true, std::memory_order_release);
    engineUpdatePending = false;
}

void Plug::updateEngineDeferred(bool force) {
    // The audio thread applies the new values at its next block; the designs wait for the idle
    // tick, which the base has been asked for.
    settingsVersion.fetch_add(1, std::memory_order_release);
}

void Plug::timerTick() {
    if (latencyCheckDue.load(kRelaxed) && latencyCheckDue.exchange(false, std::memory_order_acquire))
        updateLatency();
    if (programToShow.load(kRelaxed) >= 0) {
        const VstInt32 program = programToShow.exchange(-1);
        if (iPlugEditor* hooks = editorHooks(); hooks && program >= 0)
            hooks->showCurrentProgram(program);
    }
    if (engineUpdatePending.load(kRelaxed))
        requestEngineUpdate(false);
}

void Plug::updateLatency() {
    if (storeLatency())
        ioChanged();
}

void Plug::setLatencyLimit(VstInt32 samples) {
    latencyLimit.store(std::max<VstInt32>(samples, 0), kRelaxed);
    // The engine and the stored latency follow the new limit.
    requestEngineUpdate(true);
}

VstInt32 Plug::getLatencyNow() {
    // A design the throttle held back runs now: the engine then has the latency answered.
    if (engineUpdatePending.load(kRelaxed))
        requestEngineUpdate(true);
    const EngineSettings settings = currentSettings(getSampleRate());
    return engineLatency(settings, settings.splitMode);
}

bool Plug::storeLatency() {
    std::lock_guard lock(displayMutex);
    // The split mode the filters were last designed for is the one the audio runs with.
    const int latency = engineLatency(displaySettings, engine.splitMode.load(kRelaxed));
    return cEffect.initialDelay.exchange(latency) != latency;
}

// ---- Programs, state, preferences ----

void Plug::setProgram(VstInt32 program) {
    if (!programSlot(program))
        return;
    PlugBaseJSON::setProgram(program);
    if (onAudioThread()) {
        programToShow = program;
        return;
    }
    if (iPlugEditor* hooks = editorHooks())
        hooks->showCurrentProgram(program);
}

JsonPtr Plug::stateToJSON(bool isPreset) {
    JsonPtr document = PlugBaseJSON::stateToJSON(isPreset);
    if (!document)
        return document;
    if (iPlugEditor* hooks = editorHooks())
        hooks->writeGuiState(document.get(), isPreset);
    else if (!isPreset)
        writeCurrentSelection(document.get());
    return document;
}

JsonPtr Plug::stateFromJSON(std::string_view text, bool isPreset) {
    JsonPtr document = PlugBaseJSON::stateFromJSON(text, isPreset);
    if (iPlugEditor* hooks = editorHooks()) {
        loading = true;
        hooks->readGuiState(document.get(), isPreset);
        loading = false;
    } else if (!isPreset && tallowmere::isUsableDocument(document.get(), false)) {
        readCurrentSelection(document.get());
    }
    return document;
}

// Without the editor nothing else keeps which program and row were current, and a reopened
// session would sound like program 0. The members are the ones the editor writes in its
// "settings", so a state moves between builds with and without it.
void Plug::writeCurrentSelection(cJSON* document) {
    cJSON* settings = cJSON_AddObjectToObject(document, "settings");
    if (!settings)
        return;
    cJSON_AddNumberToObject(settings, "currentAB", getCurrentRow());
    cJSON_AddNumberToObject(settings, "currentPreset", getProgram());
}

void Plug::readCurrentSelection(const cJSON* document) {
    const cJSON* settings = tallowmere::findMember(document, "settings");
    auto index = [settings](const char* name) -> VstInt32 {
        const cJSON* member = tallowmere::findMember(settings, name);
        return cJSON_IsNumber(member) && std::isfinite(member->valuedouble) ? member->valueint : -1;
    };
    const VstInt32 program = index("currentPreset");
    const VstInt32 row = index("currentAB");
    const bool programKnown = programSlot(program) != nullptr;
    const bool rowKnown = rowSlot(row) != nullptr;
    if (!programKnown && !rowKnown)
        return;
    if (programKnown)
        setCurrentProgramIndex(program);
    if (rowKnown)
        currentRow = row;
    // Every edit reaches the current program, so its stored values are the sound that was saved;
    // applying them also writes the current row, which keeps what the bank holds for it.
    ProgramSlot& currentRowSlot = *rowSlot(currentRow);
    std::array<float, kNumParams> kept{};
    for (VstInt32 i = 0; i < kNumParams; ++i)
        kept[static_cast<std::size_t>(i)] = currentRowSlot.getValue(i);
    setProgram(curProgram);
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        if (i != kABBank) // reads the row it selects, as everywhere else
            currentRowSlot.setValue(i, kept[static_cast<std::size_t>(i)]);
    }
}

void Plug::applyGlobalPreferences() {
    const Preferences p = readPreferences(GlobalSettings::instance());
    meter.setClipThreshold(p.clipThreshold);
    meterType = p.meterType;
    meter.setBallistics(p.meterType, getSampleRate());
    historyShowsKey = p.historyShowsKey;
    historyDecimation = p.historyDecimation;
    automateRowChanges = p.automateRowChanges;
    // The history settings reach the engine with the next block.
    settingsVersion.fetch_add(1, std::memory_order_release);
    if (iPlugEditor* hooks = editorHooks())
        hooks->applyPreferences();
}

// ---- Getters and the rest ----

double Plug::getTransferLevel(double inputDb) {
    std::lock_guard lock(displayMutex);
    return displayDetector.getTransferLevel(inputDb);
}

void Plug::getTimeResponse(double* points, int count) {
    if (!points)
        return;
    std::lock_guard lock(displayMutex);
    displayDetector.getTimeResponse(points, count);
}

const std::atomic<float>* Plug::getHistoryBuffer(int ring) { return engine.getHistoryBuffer(ring); }

VstInt32 Plug::getHistoryPosition(int position) { return engine.getHistoryPosition(position); }

float Plug::getClipLimiterGain() { return engine.getClipLimiterGain(); }

EQ* Plug::getEQ(int index) { return engine.getFilter(index); }

VstInt32 Plug::getNumOutputs() { return cEffect.numOutputs; }

const std::filesystem::path& Plug::getBankPath() { return bankPath; }

void Plug::formatParameterValue(VstInt32 index, float normalised, char* text, std::size_t size) {
    formatPlugParameterValue(params, index, normalised, text, size);
}

float Plug::getOutputLevel(VstInt32 channel) { return meter.level(channel); }

float Plug::getGainReduction(VstInt32 channel) { return engine.getGainReduction(channel); }

bool Plug::getClipFlag() { return meter.clipped(); }

void Plug::setClipFlag(bool clipped) { meter.setClipped(clipped); }

bool Plug::setBypass(bool on) {
    setParameter(kBypass, on ? 1.0f : 0.0f);
    return true;
}

VstInt32 Plug::canDo(const char* text) { return text && std::strcmp(text, "bypass") == 0 ? 1 : 0; }

bool Plug::getProductString(char* text, std::size_t size) {
    copyText(text, size, tallowmere::os::kProductName);
    return true;
}

VstInt32 Plug::getVendorVersion() { return 1; }

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new Plug(audioMaster); }
