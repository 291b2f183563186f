#pragma once
// Read-only resources compiled into the module: the layout, preference defaults and bitmaps.
#include <cstddef>
#include <string_view>

namespace tallowmere::os {

struct Resource {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    explicit operator bool() const { return data != nullptr; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Types compare without regard to letter case, as resource look-ups do on Windows.
Resource findResource(std::string_view name, std::string_view type);
Resource findResource(int number, std::string_view type);

} // namespace tallowmere::os
