/*
 * Finds resources by a linear scan of the compiled table, matching a name or number exactly and
 * the type without regard to case; no match gives an empty Resource.
 */
#include "platform/os/resource_table.h"
#include "platform/os/resources.h"

#include <cctype>

namespace tallowmere::os {
namespace {

bool sameType(const char* a, std::string_view b) {
    std::size_t i = 0;
    for (; a[i] != '\0'; ++i) {
        if (i >= b.size() ||
            std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    // The strings are equal only if b ends where a does: "png" against "PNGX" passes the loop but
    // fails here.
    return i == b.size();
}

Resource toResource(const ResourceTableEntry& e) { return {e.begin, static_cast<std::size_t>(e.end - e.begin)}; }

} // namespace

Resource findResource(std::string_view name, std::string_view type) {
    for (int i = 0; i < kResourceTableSize; ++i) {
        const ResourceTableEntry& e = kResourceTable[i];
        if (e.name && name == e.name && sameType(e.type, type))
            return toResource(e);
    }
    return {};
}

Resource findResource(int number, std::string_view type) {
    for (int i = 0; i < kResourceTableSize; ++i) {
        const ResourceTableEntry& e = kResourceTable[i];
        // Entries that have a name are skipped, so a number matches only resources known by
        // number.
        if (!e.name && e.number == number && sameType(e.type, type))
            return toResource(e);
    }
    return {};
}

} // namespace tallowmere::os
