/*
 * Gives effect tests a settable clock, preferences held in memory and a recording editor.
 * PlugTestEnvironment hooks the clock and the settings store into the OS layer for its lifetime
 * and unhooks both when destroyed. RecordingPlugEditor keeps the programs it was asked to show
 * behind a mutex and answers GUI state reads and writes with a single page number.
 */
#include "tests/core/support/plug_probe.h"

#include "core/global_settings.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/state_document.h"
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Atomic because the clock can be read from a thread other than the one that sets it.
std::atomic<std::uint64_t> testClockMs{0};

std::uint64_t testClock() { return testClockMs.load(); }

} // namespace

void PlugProbe::setReal(const char* name, float real) {
    // Looks the parameter up by its enum name and converts the real value to the normalised form
    // before handing it on, as a host would.
    const VstInt32 index = paramIdForName(name);
    setParameter(index, realToNormalised(index, real));
}

float PlugProbe::getReal(const char* name) { return getParameterReal(paramIdForName(name)); }

void PlugProbe::setDefaults() {
    for (VstInt32 i = 0; i < kNumParams; ++i)
        setParameter(i, getDefaultValue(i));
}

PlugTestEnvironment::PlugTestEnvironment(std::uint64_t startMs) {
    // The clock is set before it is hooked, so its first read already gives startMs. The path is
    // stored before the store is installed and loaded, so GlobalSettings reads it.
    setClock(startMs);
    tallowmere::os::setClockForTesting(&testClock);
    // A folder that holds no bank: the built-in factory bank is loaded.
    store.values["Path"] = (std::filesystem::path(::testing::TempDir()) / "tallowmere-no-banks").string();
    tallowmere::os::setSettingsStoreForTesting(&store);
    GlobalSettings::instance().load();
}

PlugTestEnvironment::~PlugTestEnvironment() {
    // Unhooks both, in the reverse of the order they were hooked.
    tallowmere::os::setSettingsStoreForTesting(nullptr);
    tallowmere::os::setClockForTesting(nullptr);
}

void PlugTestEnvironment::setClock(std::uint64_t ms) { testClockMs = ms; }

void PlugTestEnvironment::setPreference(const char* name, int value) {
    GlobalSettings::instance().setValue(name, value);
}

void RecordingPlugEditor::showCurrentProgram(VstInt32 program) {
    // Locked because the effect may ask from a different thread than the one that reads
    // programsShown.
    std::lock_guard lock(mutex);
    shown.push_back(program);
}

std::vector<VstInt32> RecordingPlugEditor::programsShown() const {
    std::lock_guard lock(mutex);
    return shown;
}

void RecordingPlugEditor::writeGuiState(cJSON* document, bool isPreset) {
    // Writes the same page whether a preset or a bank is being saved.
    cJSON* settings = cJSON_AddObjectToObject(document, "settings");
    cJSON_AddNumberToObject(settings, "page", pageToWrite);
}

void RecordingPlugEditor::readGuiState(const cJSON* document, bool isPreset) {
    readDocument = document != nullptr;
    const cJSON* page = tallowmere::findMember(tallowmere::findMember(document, "settings"), "page");
    // A missing or non-numeric page reads as -1, so a test can tell an absent value from page 0.
    readPage = cJSON_IsNumber(page) ? page->valueint : -1;
    ++reads;
}
