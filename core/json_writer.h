#pragma once
// JSON text from cJSON trees in the one format our state and preferences are stored in.
// cJSON's own printer is not used: its number format differs between library versions, and
// stored documents must keep the same bytes whichever cJSON the build links.
#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <string_view>

namespace tallowmere {

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
// An owned cJSON tree.
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Formatted: members one per line indented with tabs ("\t\"name\":\tvalue"), array elements on
// one line separated by ", ". Unformatted: no blanks at all.
// Numbers: whole values within 32 bits as integers, other whole values without decimals,
// magnitudes below 1e-6 or above 1e9 in exponent form, everything else with six decimals
// (0.25 reads 0.250000); a single-precision value that six decimals would not bring back
// exactly takes nine significant digits instead (the single nearest one third reads
// 0.333333343), so every stored parameter reads back bit for bit. Readers take any of these
// forms, and the plain six decimals of older documents. Non-finite numbers print as null, so the
// text always parses again. The decimal point is '.' whatever the process locale.
std::string printJson(const cJSON* item, bool formatted = true);
void appendJsonNumber(std::string& out, double value);
void appendJsonString(std::string& out, std::string_view text);

// Parses exactly `text` (no terminator needed, nothing past its end is read); trailing bytes
// after the first complete value are ignored. Null when it does not parse.
JsonPtr parseJson(std::string_view text);

} // namespace tallowmere
