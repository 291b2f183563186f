// A host unloading the module: it ends its use of every instance, calls the module's exit and
// unloads it. That returns at once even while the module's own thread is inside the host's
// handler (a host's restartComponent waiting for a lock the unloading thread holds), and no code
// of the module runs after it is gone: the thread returns from the host into code still loaded and
// ends there. Without such a delivery the module is really unloaded, its threads gone.
//
// Each case loads a copy of the module under a name of its own, so that it is the only holder.
#include "platform/vst3/host_application.h"
#include "tests/adapters/vst3/support/held_answer.h"
#include "tests/adapters/vst3/support/recording_handler.h"
#include "tools/module_loading/shared_library.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3host::Vst3Module;

namespace {

constexpr ParamID kProgId = 0x70726F67;
constexpr auto kLongWait = std::chrono::seconds(20);

// Polls `done` until it answers true (true) or kLongWait passed (false).
bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kLongWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether the module at `path` is loaded in this process.
bool isLoaded(const std::string& path) {
#ifdef _WIN32
    return GetModuleHandleW(tallowmere::modules::pathFromText(path).wstring().c_str()) != nullptr;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
#endif
}

#ifdef __linux__
std::size_t threadCount() {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}
#endif

struct UnloadCase {
    const char* name;
    bool deliveryInsideTheHost;
};

class ModuleUnload : public testing::TestWithParam<UnloadCase> {};

TEST_P(ModuleUnload, ReturnsAtOnceAndRunsNoCodeOfTheModuleAfterwards) {
    const UnloadCase c = GetParam();
    namespace fs = std::filesystem;
    const fs::path original = tallowmere::modules::pathFromText(Vst3Module::binaryInBundle(TALLOWMERE_VST3_BUNDLE));
    const fs::path copy = fs::temp_directory_path() / (std::string("TallowmereUnload") + c.name +
                                                       tallowmere::modules::textFromPath(original.extension()));
    std::error_code ec;
    fs::copy_file(original, copy, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string path = tallowmere::modules::textFromPath(copy);
    ASSERT_FALSE(isLoaded(path));
#ifdef __linux__
    // A thread made and ended first: ThreadSanitizer starts a thread of its own with the first one.
    std::thread([] {}).join();
    const std::size_t threadsBefore = threadCount();
#endif

    std::string error;
    std::unique_ptr<Vst3Module> module = Vst3Module::load(path, error);
    ASSERT_TRUE(module) << error;
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    HeldAnswer answer;
    handler->answerRestartsWith([&](int32) { answer.hold(); });
    {
        PClassInfo info;
        ASSERT_EQ(module->factory()->getClassInfo(0, &info), kResultOk);
        IComponent* made = nullptr;
        ASSERT_EQ(module->factory()->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&made)),
                  kResultOk);
        IPtr<IComponent> component = owned(made);
        // Ardour: what its own call sets off reaches it from the module's thread afterwards.
        IPtr<tallowmere::vst3::HostApplication> host = owned(new tallowmere::vst3::HostApplication("Ardour"));
        ASSERT_EQ(component->initialize(static_cast<IHostApplication*>(host.get())), kResultOk);
        FUnknownPtr<IEditController> controller(component);
        ASSERT_TRUE(controller);
        ASSERT_EQ(controller->setComponentHandler(handler), kResultOk);
        if (c.deliveryInsideTheHost) {
            ASSERT_EQ(controller->setParamNormalized(kProgId, 3.0 / 15), kResultOk);
            ASSERT_TRUE(answer.waitUntilInside(std::chrono::duration_cast<std::chrono::milliseconds>(kLongWait)));
        }
        // The host ends its use and lets go of the instance.
        EXPECT_EQ(component->terminate(), kResultOk);
    }
    module.reset(); // the module's exit, then unloading
    EXPECT_FALSE(answer.hasReturned()) << "unloading waited for the host";
    answer.letGo();

    if (c.deliveryInsideTheHost) {
        // The host's handler returned into the module: once the module's last reference to it is
        // gone, the delivery is over.
        EXPECT_TRUE(eventually([&] { return handler->references() == 1; }));
        EXPECT_EQ(handler->restarts(kParamValuesChanged), 1u);
    }
    EXPECT_FALSE(answer.timedOut());
#ifdef __linux__
    // The module's threads end by themselves; one running unloaded code would have crashed us.
    EXPECT_TRUE(eventually([&] { return threadCount() <= threadsBefore; }));
    if (!c.deliveryInsideTheHost) {
        EXPECT_FALSE(isLoaded(path));
    }
#else
    // The module's thread gives back its reference as its very last act, and the module goes.
    EXPECT_TRUE(eventually([&] { return !isLoaded(path); }));
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleUnload,
                         testing::Values(UnloadCase{"Idle", false}, UnloadCase{"DeliveryInsideTheHost", true}),
                         [](const testing::TestParamInfo<UnloadCase>& c) { return c.param.name; });

} // namespace
