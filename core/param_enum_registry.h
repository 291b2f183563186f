#pragma once
// The process-wide table of parameter and editor-tag names with their numbers, parsed from the
// enum text (core/param_enum.h). The layout loader, the state readers and writers and the mod
// files turn names into numbers and back through it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ParamEnumRegistry {
public:
    // Appends one entry per comma-separated token of `text`, numbered like a C enumeration: a
    // token "name=number" takes that number, any other the previous number plus one.
    void parse(std::string_view text);

    // Number of the first entry named exactly `name` (case-sensitive); -1 for null, empty or
    // absent names.
    std::int32_t idForName(const char* name) const;
    std::int32_t idForName(std::string_view name) const;
    // Name of the first entry numbered `id`; null when none.
    const char* nameForId(std::int32_t id) const;

    std::size_t size() const { return names.size(); }
    // The entry at position k (0 <= k < size()); -1 and null outside.
    std::int32_t idAt(std::size_t k) const { return k < ids.size() ? ids[k] : -1; }
    const char* nameAt(std::size_t k) const { return k < names.size() ? names[k].c_str() : nullptr; }

private:
    std::vector<std::string> names;
    std::vector<std::int32_t> ids;
};

// The registry of this process, filled from the enum text on first use (thread-safe: concurrent
// first uses wait for one fill) and unchanged from then on, so positions and numbers are stable.
const ParamEnumRegistry& getParamEnumRegistry();
// Makes sure the registry is filled; every effect construction calls it, only the first fills.
void parseParamEnumText();

std::int32_t paramIdForName(const char* name);
const char* paramNameForId(std::int32_t id);
std::int32_t paramIdAt(std::size_t k);
const char* paramNameAt(std::size_t k);
