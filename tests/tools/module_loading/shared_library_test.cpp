/*
 * Checks the module-loading helpers. It builds a bundle's binary path from the bundle folder, an
 * architecture folder and an extension. It checks that text and filesystem paths convert both ways
 * without changing UTF-8 bytes. It also checks that a library that fails to open yields null with
 * a reason, and that the lookup, close and export functions take that null.
 */
#include "tools/module_loading/shared_library.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tallowmere::modules {
namespace {

// The binary is named with the bundle's stem plus the given extension, not the bundle's own
// extension. For example, plugins/Tallowmere.vst3 with x86_64-linux and .so gives
// plugins/Tallowmere.vst3/Contents/x86_64-linux/Tallowmere.so. A trailing slash on the bundle
// gives the same stem.
TEST(SharedLibrary, BinaryInBundleTakesTheStemOfTheBundleFolder) {
    const std::filesystem::path base = std::filesystem::path("plugins");
    struct Case {
        std::string bundle;
        std::string folder;
        std::string extension;
        std::filesystem::path expected;
    };
    const std::string utf8Name = "Gr\xC3\xBCn.vst3"; // a non-ASCII bundle name
    const Case cases[] = {
        {textFromPath(base / "Tallowmere.vst3"), "x86_64-linux", ".so",
         base / "Tallowmere.vst3" / "Contents" / "x86_64-linux" / "Tallowmere.so"},
        {textFromPath(base / "Tallowmere.vst3") + "/", "x86_64-win", ".vst3",
         base / "Tallowmere.vst3" / "Contents" / "x86_64-win" / "Tallowmere.vst3"},
        {textFromPath(base / "Tallowmere.aaxplugin"), "x64", ".aaxplugin",
         base / "Tallowmere.aaxplugin" / "Contents" / "x64" / "Tallowmere.aaxplugin"},
        {textFromPath(base) + "/" + utf8Name, "i386-win", ".vst3",
         base / pathFromText(utf8Name) / "Contents" / "i386-win" / pathFromText("Gr\xC3\xBCn.vst3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        // The returned text is turned back into a path, so the comparison is path against path
        // rather than string against string.
        EXPECT_EQ(pathFromText(binaryInBundle(c.bundle, c.folder, c.extension)), c.expected);
    }
}

TEST(SharedLibrary, TextAndPathRoundTripUtf8) {
    const std::string text = "caf\xC3\xA9/\xE9\x9F\xB3.so";
    // Text to path and back must give exactly the same bytes, including the non-ASCII ones.
    EXPECT_EQ(textFromPath(pathFromText(text)), text);
}

TEST(SharedLibrary, AMissingLibraryIsNullWithAReason) {
    std::string error;
    // On failure, openLibrary returns null and fills error with a reason.
    EXPECT_EQ(openLibrary("no-such-folder/no-such-module.so", error), nullptr);
    EXPECT_FALSE(error.empty());
    // A library that never opened has no exports, and closing it is harmless.
    EXPECT_EQ(librarySymbol(nullptr, "GetPluginFactory"), nullptr);
    closeLibrary(nullptr);
    void (*proc)() = nullptr;
    std::string missing;
    // On a null library, takeExport returns false, and its message names the export it could not
    // find.
    EXPECT_FALSE(takeExport(nullptr, "ModuleEntry", proc, missing));
    EXPECT_NE(missing.find("ModuleEntry"), std::string::npos);
}

} // namespace
} // namespace tallowmere::modules
