#include "platform/vstgui/cfile_selector.h"

#include <cstring>

int32_t CFileSelector::run(const CFileSelectRequest& request, char* result, std::size_t resultSize) {
    if (result && resultSize > 0)
        result[0] = 0;
    path.clear();
    std::string chosen;
    if (!getWindowSystem().runFileSelector(frame, request, chosen) || chosen.empty())
        return 0;
    // A cut path would name another file: refuse it rather than hand it on.
    if (!result || chosen.size() + 1 > resultSize)
        return 0;
    std::memcpy(result, chosen.c_str(), chosen.size() + 1);
    path = std::move(chosen);
    return 1;
}
