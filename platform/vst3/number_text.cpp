/*
 * Skips blanks and tabs, handles the sign itself, and checks that a digit or a point followed by a
 * digit comes next. It then lets from_chars, which ignores the locale, read the rest.
 */
#include "platform/vst3/number_text.h"

#include <charconv>
#include <cstring>

namespace tallowmere::vst3 {

double readLeadingNumber(const char* text) {
    if (!text)
        return 0.0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // from_chars would also read "inf", "nan" and hexadecimal forms: only digits may follow.
    const bool digitNext = *text >= '0' && *text <= '9';
    const bool pointThenDigit = *text == '.' && text[1] >= '0' && text[1] <= '9';
    if (!digitNext && !pointThenDigit)
        return 0.0;
    double value = 0.0;
    // Example: " -2.5e1x" has its sign stripped, reads 25 and stops at x, giving -25.
    const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (result.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

} // namespace tallowmere::vst3
