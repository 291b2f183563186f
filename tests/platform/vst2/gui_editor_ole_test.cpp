// OLE for the editor's thread, checked against COM itself (Windows builds only; under wine in CI).
#ifdef _WIN32
#include "platform/vst2/aeff_gui_editor.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <memory>
#include <thread>

namespace {

enum class Apartment { none, singleThreaded, multiThreaded };

// The calling thread's COM state as COM tells it: a single-threaded initialisation is refused in a
// multi-threaded apartment, answered S_FALSE in a single-threaded one and S_OK in none. The
// probe's own initialisation is undone at once.
Apartment apartment() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (result == RPC_E_CHANGED_MODE)
        return Apartment::multiThreaded;
    if (SUCCEEDED(result))
        CoUninitialize();
    return result == S_OK ? Apartment::none : Apartment::singleThreaded;
}

// Each case runs on a thread of its own, so that no COM state carries over.
template <typename Body>
void onFreshThread(Body body) {
    std::thread(body).join();
}

} // namespace

TEST(AEffGUIEditorOle, AnEditorHoldsOleForItsThreadAndGivesBackOnlyWhatItGot) {
    enum Prior { nothing, singleThreadedCom, multiThreadedCom, anotherEditor };
    struct Case {
        const char* name;
        Prior prior;
        Apartment whileOpen;  // the thread's state with the editor open
        Apartment afterwards; // once the editor is deleted: the state it found
    };
    const Case cases[] = {
        {"a thread without COM", nothing, Apartment::singleThreaded, Apartment::none},
        // OLE finds COM there already; that initialisation counts and is given back too.
        {"a thread with single-threaded COM", singleThreadedCom, Apartment::singleThreaded, Apartment::singleThreaded},
        // OLE is refused; the thread's own COM must survive the editor.
        {"a thread with multi-threaded COM", multiThreadedCom, Apartment::multiThreaded, Apartment::multiThreaded},
        {"a thread with another editor", anotherEditor, Apartment::singleThreaded, Apartment::singleThreaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onFreshThread([&c] {
            std::unique_ptr<AEffGUIEditor> other;
            if (c.prior == singleThreadedCom)
                EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
            else if (c.prior == multiThreadedCom)
                EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            else if (c.prior == anotherEditor)
                other = std::make_unique<AEffGUIEditor>(nullptr);

            int parent = 0;
            auto editor = std::make_unique<AEffGUIEditor>(nullptr);
            editor->open(&parent);
            EXPECT_EQ(apartment(), c.whileOpen);
            editor->close();
            editor.reset();
            EXPECT_EQ(apartment(), c.afterwards);

            // The thread's own share given back, nothing is left over.
            if (c.prior == singleThreadedCom || c.prior == multiThreadedCom)
                CoUninitialize();
            other.reset();
            EXPECT_EQ(apartment(), Apartment::none);
        });
    }
}

TEST(AEffGUIEditorOle, AnEditorDeletedOnAnotherThreadLeavesThatThreadsOleAlone) {
    std::unique_ptr<AEffGUIEditor> editor;
    onFreshThread([&] { editor = std::make_unique<AEffGUIEditor>(nullptr); });
    // A thread with OLE of its own (a host's user-interface thread) deletes it.
    onFreshThread([&] {
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        editor.reset();
        EXPECT_EQ(apartment(), Apartment::singleThreaded);
        OleUninitialize();
        EXPECT_EQ(apartment(), Apartment::none);
    });
}

#endif
