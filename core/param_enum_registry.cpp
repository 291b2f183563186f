/*
 * Splits the enum text into names and numbers on first use and answers lookups in both directions
 * by linear search over two parallel vectors. The vectors stay the same length because parse
 * appends to both together.
 */
#include "core/param_enum_registry.h"

#include "core/param_enum.h"

#include <charconv>

namespace {

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The decimal number at the start of `text` after blanks, as atoi reads it; 0 when there is none.
std::int32_t readNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // std::from_chars accepts no leading '+', so it is skipped here. When there are no digits, or
    // the number is out of range, from_chars leaves `number` at 0.
    if (i < text.size() && text[i] == '+')
        ++i;
    std::int32_t number = 0;
    std::from_chars(text.data() + i, text.data() + text.size(), number);
    return number;
}

} // namespace

void ParamEnumRegistry::parse(std::string_view text) {
    std::int32_t id = 0;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view token = text.substr(0, comma);
        // A text ending in a comma leaves nothing after it, so it adds no empty last entry. An
        // empty token between two commas still becomes an entry, with an empty name that idForName
        // never matches, and uses up a number.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);

        const std::size_t equals = token.find('=');
        if (equals != std::string_view::npos) {
            // The number belongs to this token itself: "kGUIEQGraph=500" is recorded as 500, and
            // the next token as 501.
            id = readNumber(token.substr(equals + 1));
            token = token.substr(0, equals);
        }
        std::size_t begin = 0;
        while (begin < token.size() && isBlank(token[begin]))
            ++begin;
        std::size_t end = begin;
        while (end < token.size() && !isBlank(token[end]))
            ++end;
        // Only the first run of non-blank characters is kept, so " kIpTrim" is stored as
        // "kIpTrim".
        names.emplace_back(token.substr(begin, end - begin));
        ids.push_back(id);
        ++id;
    }
}

std::int32_t ParamEnumRegistry::idForName(std::string_view name) const {
    if (name.empty())
        return -1;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] == name)
            return ids[k];
    }
    return -1;
}

std::int32_t ParamEnumRegistry::idForName(const char* name) const {
    return name ? idForName(std::string_view(name)) : -1;
}

const char* ParamEnumRegistry::nameForId(std::int32_t id) const {
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (ids[k] == id)
            return names[k].c_str();
    }
    return nullptr;
}

const ParamEnumRegistry& getParamEnumRegistry() {
    static const ParamEnumRegistry registry = [] {
        ParamEnumRegistry filled;
        filled.parse(kParamEnumText);
        return filled;
    }();
    return registry;
}

void parseParamEnumText() { getParamEnumRegistry(); }

std::int32_t paramIdForName(const char* name) { return getParamEnumRegistry().idForName(name); }

const char* paramNameForId(std::int32_t id) { return getParamEnumRegistry().nameForId(id); }

std::int32_t paramIdAt(std::size_t k) { return getParamEnumRegistry().idAt(k); }

const char* paramNameAt(std::size_t k) { return getParamEnumRegistry().nameAt(k); }
