/*
 * Writes cJSON trees to text by walking them recursively and choosing an output by item type;
 * numbers and strings go through appendJsonNumber and appendJsonString, which append to one shared
 * string. std::to_chars and std::from_chars keep the output independent of the locale. parseJson
 * wraps cJSON_ParseWithLength and returns the tree as an owned JsonPtr.
 */
#include "core/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tallowmere {
namespace {

template <typename... Format>
void appendChars(std::string& out, Format... format) {
    // Large enough for any double in fixed form (309 digits) with sign and decimals.
    char buffer[400];
    // One argument formats an integer; a chars_format and precision format a double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, format...);
    out.append(buffer, result.ptr);
}

// `depth` sets the tab indent: members get depth+1 tabs and the closing brace gets depth, so
// {"a":1} prints formatted as "{", then "\t\"a\":\t1", then "}" on three lines.
void appendItem(std::string& out, const cJSON* item, int depth, bool formatted) {
    if (cJSON_IsObject(item)) {
        out += '{';
        if (formatted)
            out += '\n';
        for (const cJSON* child = item->child; child; child = child->next) {
            if (formatted)
                out.append(static_cast<std::size_t>(depth) + 1, '\t');
            // A member without a name prints with an empty key so that the object still parses.
            appendJsonString(out, child->string ? child->string : "");
            out += ':';
            if (formatted)
                out += '\t';
            appendItem(out, child, depth + 1, formatted);
            if (child->next)
                out += ',';
            if (formatted)
                out += '\n';
        }
        if (formatted)
            out.append(static_cast<std::size_t>(depth), '\t');
        out += '}';
    } else if (cJSON_IsArray(item)) {
        out += '[';
        for (const cJSON* child = item->child; child; child = child->next) {
            // Elements stay on one line but still pass depth+1, so an object inside an array
            // indents its members one level deeper.
            appendItem(out, child, depth + 1, formatted);
            if (child->next)
                out += formatted ? ", " : ",";
        }
        out += ']';
    } else if (cJSON_IsNumber(item)) {
        appendJsonNumber(out, item->valuedouble);
    } else if (cJSON_IsString(item)) {
        appendJsonString(out, item->valuestring ? item->valuestring : "");
    } else if (cJSON_IsTrue(item)) {
        out += "true";
    } else if (cJSON_IsFalse(item)) {
        out += "false";
    } else {
        // null, and raw or invalid items, whose text could not be read back
        out += "null";
    }
}

// True only when the whole text parses as a number and that number rounds to `single` again.
bool readsBackAs(const char* first, const char* last, float single) {
    double read = 0.0;
    const auto result = std::from_chars(first, last, read);
    return result.ec == std::errc() && result.ptr == last && static_cast<float>(read) == single;
}

} // namespace

void appendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const double magnitude = std::fabs(value);
    // Whole values: 3.0 prints as "3"; 5e9 lies past 32 bits and prints in fixed form with no
    // decimals, "5000000000".
    if (std::floor(value) == value) {
        if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
            appendChars(out, static_cast<std::int32_t>(value));
        else
            appendChars(out, value, std::chars_format::fixed, 0);
    } else {
        const std::size_t start = out.size();
        // For example, 1.5e-7 prints as "1.500000e-07", while 12.5 prints as "12.500000".
        if (magnitude < 1.0e-6 || magnitude > 1.0e9)
            appendChars(out, value, std::chars_format::scientific, 6);
        else
            appendChars(out, value, std::chars_format::fixed, 6);
        // Parameter values are singles: six decimals would bring many of them back a step off
        // (a look-ahead of 10 ms would return one sample short). Nine significant digits read
        // back to the same single with any correctly working decimal reader.
        const auto single = static_cast<float>(value);
        // This applies only to doubles that are exactly a single. The single nearest 0.1 prints as
        // "0.100000", which reads back as that same single, so it keeps six decimals. Doubles that
        // no single matches always keep six.
        if (static_cast<double>(single) == value && !readsBackAs(out.data() + start, out.data() + out.size(), single)) {
            out.resize(start);
            appendChars(out, value, std::chars_format::general, 9);
        }
    }
}

void appendJsonString(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 32) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string printJson(const cJSON* item, bool formatted) {
    std::string out;
    // A null tree prints as an empty string, which does not parse again.
    if (item)
        appendItem(out, item, 0, formatted);
    return out;
}

JsonPtr parseJson(std::string_view text) {
    // Empty text returns null without calling cJSON.
    if (text.empty())
        return nullptr;
    return JsonPtr(cJSON_ParseWithLength(text.data(), text.size()));
}

} // namespace tallowmere
