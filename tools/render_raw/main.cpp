// tallowmere-render-raw: renders a fixed set of configurations through the VST3 module into raw
// files and compares two such sets, so the Windows module run under wine can be checked against
// the Linux module sample by sample (scripts/test-windows.sh). Built for both platforms; needs no
// audio file library.
#include "tools/render_raw/raw_renders.h"

#include <iostream>

using namespace tallowmere::render;

namespace {

constexpr const char* kUsage = "usage: tallowmere-render-raw signals SIGNAL_FOLDER\n"
                               "       tallowmere-render-raw render BUNDLE SIGNAL_FOLDER OUT_FOLDER\n"
                               "       tallowmere-render-raw compare FOLDER_A FOLDER_B\n";

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "signals" && argc == 3) {
        std::string error;
        if (!writeRawSignals(argv[2], error)) {
            std::cerr << "tallowmere-render-raw: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (command == "render" && argc == 5)
        return renderRawSet(argv[2], argv[3], argv[4], std::cout) ? 0 : 1;
    if (command == "compare" && argc == 4) {
        if (compareRawSets(argv[2], argv[3], kRawTolerance, std::cout)) {
            std::cout << "Every render is the same within " << kRawTolerance << "\n";
            return 0;
        }
        std::cout << "The renders differ\n";
        return 1;
    }
    std::cerr << kUsage;
    return 2;
}
