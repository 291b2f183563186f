/*
 * Expands both name lists into one string literal at compile time: the parameter names,
 * kNumParams, the tag names with their AT numbers, and kNumPrograms=16, separated by commas.
 */
#include "core/param_enum.h"

#define TALLOWMERE_TEXT_FIRST(name, ...) #name "=0"
#define TALLOWMERE_TEXT_NEXT(name, ...) ", " #name
#define TALLOWMERE_TEXT_TAG_AT(name, number) ", " #name "=" #number
#define TALLOWMERE_TEXT_TAG(name) ", " #name

const char* const kParamEnumText =
    TALLOWMERE_PARAMETERS(TALLOWMERE_TEXT_FIRST, TALLOWMERE_TEXT_NEXT) ", kNumParams" TALLOWMERE_GUI_TAGS(
        TALLOWMERE_TEXT_TAG_AT, TALLOWMERE_TEXT_TAG) ", kNumPrograms=16";
