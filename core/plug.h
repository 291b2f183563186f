#pragma once
// The product's effect: one object per plug-in instance, made by a host adapter with its host
// callback. It holds the dynamics engine, creates its editor, applies the global preferences,
// loads the start-up bank, runs each audio block through the engine, meters the output, detects
// clipping and reports its latency.
//
// Threads. Parameters may change on any thread (the host's, the editor's, a VST3 host's audio
// thread before a block). Every change bumps a settings version; the audio thread compares it
// at the start of each block and, when it moved, writes the cheap engine settings from the
// parameter table itself, so no engine field is written from two threads and a change reaches
// the engine at the next block boundary (offline renders are deterministic). The update side,
// updateEngine under the base's update lock and never on the audio thread, keeps a display copy
// of the first detector and the latency for the editor and the host, and runs the costly filter
// designs, throttled to one per 25 ms clock tick (or per 4096 processed samples) unless forced;
// a throttled design waits for the idle tick. On the audio thread a change only bumps the
// version; the rest is left to the idle tick. resume and setBlockSize expect the audio to be
// stopped, as hosts keep it.
#include "core/engine_settings.h"
#include "core/output_meter.h"
#include "core/plug_base_json.h"
#include "engine/compressor.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>

class AEffEditor;
class EQ;
class GlobalSettings;
class iPlugEditor;

class Plug : public PlugBaseJSON {
public:
    // Makes the editor of a new effect (from inside its constructor); may return null or throw,
    // and the effect then runs without one.
    using EditorFactory = AEffEditor* (*)(Plug& effect);
    // The process-wide editor factory; null (the default) gives effects without an editor.
    static void setEditorFactory(EditorFactory factory);

    // The preferences the core applies, from the global settings.
    struct Preferences {
        double clipThreshold = OutputMeter::kClipAtZeroDb;
        int meterType = 0;            // 0 Digital, 1 PPM, 2 VU, 3 BBC
        bool historyShowsKey = false; // the input graph shows the side-chain key
        int historyDecimation = 1;    // 1, 2, 5 or 10
        bool automateRowChanges = true;
    };
    // Reads "Clip threshold", "Meter Type", "Graph Display", "Logging Speed" and
    // "A/B Automation"; each reads -1 while no stored preferences exist. Indexes are brought
    // into range by a floor modulo (-1 picks the last entry).
    static Preferences readPreferences(const GlobalSettings& settings);

    // Constructs the engine, 4 inputs (2 main, then 2 side-chain) and 2 outputs, the editor,
    // the preferences, the start-up bank; resumes and joins the shared idle timer.
    explicit Plug(audioMasterCallback audioMaster);
    ~Plug() override;

    // ---- Operations added by this effect, in their table order ----

    // The static curve of the first channel (dB in, dB out) and its step response for display,
    // as the current parameters set them. Not on the audio thread.
    virtual double getTransferLevel(double inputDb);
    virtual void getTimeResponse(double* points, int count);
    // The engine's display histories: ring 0..5 of HistoryRing::kLength values, write position 0..3.
    virtual const std::atomic<float>* getHistoryBuffer(int ring);
    virtual VstInt32 getHistoryPosition(int position);
    // The clip limiter's linear gain (1 while it is off).
    virtual float getClipLimiterGain();
    // First channel's band of filter pair index mod 6: scHPF, scLPF, scBell, mainHPF, mainLPF,
    // dryLPF. Its getters and prototype evaluations may be used from any thread.
    virtual EQ* getEQ(int index);
    virtual VstInt32 getNumOutputs();
    // Where the default bank is saved ("Default Bank.vxb" in the bank folder).
    virtual const std::filesystem::path& getBankPath();
    // Reads the preferences again and applies them (meters, clip limit, history, row automation),
    // then tells the editor.
    virtual void applyGlobalPreferences();
    // Reports a changed latency to the host (request 13) once per change.
    virtual void updateLatency();
    // A host that cannot take more than `samples` of latency: the look-ahead is shortened so the
    // latency stays within it. 0 (the default) limits nothing.
    virtual void setLatencyLimit(VstInt32 samples);
    // The latency of the current settings, worked out now from the parameters (not the value
    // the last update or tick stored); a filter design held back by the throttle runs first.
    virtual VstInt32 getLatencyNow();

    // ---- Overrides ----

    // Wants events; the engine reset at the host's rate with every setting applied and the
    // filters designed; meters cleared.
    void resume() override;
    // Sizes the engine for blocks of up to size frames, so the audio thread never allocates.
    void setBlockSize(VstInt32 size) override;
    // Applies the program, then has the editor show it (later, from the idle tick, when called on
    // the audio thread). An index outside the bank changes nothing and reaches nobody.
    void setProgram(VstInt32 program) override;
    void formatParameterValue(VstInt32 index, float normalised, char* text, std::size_t size) override;
    // Every 10 ms: the latency check (only after an engine update), a program display left by
    // the audio thread, then a pending filter design. With none of them due it only looks.
    void timerTick() override;
    // Output level of channel 0 or (any other number) 1, linear.
    float getOutputLevel(VstInt32 channel) override;
    // The newest linear gain of the gain computer (1 = no reduction).
    float getGainReduction(VstInt32 channel) override;
    bool getClipFlag() override;
    void setClipFlag(bool clipped) override;
    // The editor's state travels in the document; without an editor a bank document carries the
    // current program and compare row itself.
    tallowmere::JsonPtr stateToJSON(bool isPreset) override;
    tallowmere::JsonPtr stateFromJSON(std::string_view text, bool isPreset) override;
    // Bypass as the parameter, without telling the host.
    bool setBypass(bool on) override;
    // 1 for exactly "bypass", 0 for anything else.
    VstInt32 canDo(const char* text) override;
    bool getProductString(char* text, std::size_t size) override;
    VstInt32 getVendorVersion() override;

protected:
    // For a subclass: everything but joining the idle timer. The subclass joins at the end of its
    // own constructor and leaves first thing in its destructor, so that no tick reaches an object
    // that is still being built or already partly destroyed.
    enum class Registration { bySubclass };
    Plug(audioMasterCallback audioMaster, Registration);

    void updateEngine(bool force) override;
    void updateEngineDeferred(bool force) override;
    void processDouble(double** inputs, double** outputs, VstInt32 frames) override;
    void processFloat(float** inputs, float** outputs, VstInt32 frames) override;

    // The editor's product interface; null without an editor.
    iPlugEditor* editorHooks() const;

    // A new design is due every 25 ms tick, or after this many processed samples.
    static constexpr std::int64_t kTickMilliseconds = 25;
    static constexpr std::uint32_t kSamplesPerUpdate = 4096;

    // The costly part of an update was deferred; the idle tick retries it.
    std::atomic<bool> engineUpdatePending{false};
    std::filesystem::path bankPath;
    OutputMeter meter;
    std::atomic<int> meterType{0};
    compressor engine;

private:
    template <class Sample>
    void runBlock(Sample** inputs, Sample** outputs, VstInt32 frames);
    // Without an editor: the current program and compare row as "settings" of a bank document,
    // and back (the program applied, the row's stored values kept); absent, out-of-range or
    // non-numeric members change nothing.
    void writeCurrentSelection(cJSON* document);
    void readCurrentSelection(const cJSON* document);
    // Audio side (or audio stopped): the parameter table and preferences into the engine.
    void applySettings();
    // The settings of the parameter table at `rate`, within the latency limit.
    EngineSettings currentSettings(double rate);
    // The engine's latency for the designed settings into the effect record; true when it changed.
    bool storeLatency();

    // Raised by every update: the next tick checks the latency (which only settings change).
    std::atomic<bool> latencyCheckDue{true};
    std::atomic<VstInt32> latencyLimit{0};
    // Bumped by every update; the audio thread applies the settings when it moved.
    std::atomic<std::uint64_t> settingsVersion{1};
    std::uint64_t appliedVersion = 0; // audio side
    // Preferences the audio side hands to the engine.
    std::atomic<bool> historyShowsKey{false};
    std::atomic<int> historyDecimation{1};
    // A program the editor should show, left by the audio thread; -1 none.
    std::atomic<VstInt32> programToShow{-1};

    // Serialises the engine's update-side work (filter designs) with the set-up that needs the
    // audio stopped (reset, rate, buffers).
    std::mutex engineMutex;
    // Guards the display copy; the latency check compares and stores under it too.
    std::mutex displayMutex;
    EngineSettings displaySettings;
    DetectorChannel displayDetector;
};

// The VST 2.4 way of making the effect: one on the heap, owned by the caller.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
