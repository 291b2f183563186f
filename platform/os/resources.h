#pragma once
// Read-only resources compiled into the module: the layout, preference defaults and bitmaps.
#include <cstddef>
#include <string_view>

namespace tallowmere::os {

// The bytes stay valid for the life of the module; a zero byte follows the last one (not counted in
// size), so text resources can be read in place.
struct Resource {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    explicit operator bool() const { return data != nullptr; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Types compare without regard to letter case, as resource look-ups do on Windows (where names do
// too: windres stores both in capitals).
Resource findResource(std::string_view name, std::string_view type);
Resource findResource(int number, std::string_view type);

} // namespace tallowmere::os
