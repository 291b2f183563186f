// Linked into every test executable: before any test runs, the user's configuration, data and
// temporary folders are replaced by folders of the test's own in the build tree, so tests never
// touch the user's preferences and banks, and two builds testing at once never share a scratch
// path. Windows builds run in a wine prefix of their own and keep its folders.
#include <cstdlib>
#include <string>

#if !defined(_WIN32) && defined(TALLOWMERE_TEST_HOME)
namespace {

struct TestHome {
    TestHome() {
        const std::string home = TALLOWMERE_TEST_HOME;
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    }
};

const TestHome testHome;

} // namespace
#endif
