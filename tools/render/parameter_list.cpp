/*
 * Builds the --list table, with one fixed-width row per parameter giving its enum name, display
 * name, unit, range and default. Each row ends with a meaning, taken from a hand-written note
 * table when the name has an entry, otherwise from the stepped options that its unit text spells
 * out. A stepped parameter whose options are spelled out shows "-" as its unit, because the
 * options carry that information.
 */
#include "tools/render/parameter_list.h"

#include <cstdio>
#include <map>

namespace tallowmere::render {
namespace {

// %g keeps numbers short: 0.5, 100, and 1e+06 for a million.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Values whose meaning the name, unit and range leave open.
const std::map<std::string, std::string>& notes() {
    // The table is built once, on first call, as a function-local static; keys are parameter enum
    // names, matched exactly.
    static const std::map<std::string, std::string> table = {
        {"kDynRatio", "the slope 1 - 1/ratio above the threshold: 0 is 1:1, 0.5 is 2:1, 0.75 is 4:1, 1 is "
                      "limiting (inf:1); above 1 the output falls as the input rises (2 is -1:1); with "
                      "kDynInvRatio on, an upward ratio"},
        {"kDynExpansion", "the slope 1 - 1/ratio below the threshold: 0 is none, 0.5 is 1:2; with "
                          "kDynInvExpansion on, upward"},
        {"kCompband", "a gain in percent: 100 is 0 dB, 50 is -6 dB, 200 is +6 dB"},
        {"kStereoC1C1", "a detector weight in percent (100 is 0 dB, 50 is -6 dB); a mono instance detects "
                        "its one channel at this weight"},
        {"kStereoC1C2", "a detector weight in percent (100 is 0 dB, 50 is -6 dB)"},
        {"kStereoC2C1", "a detector weight in percent (100 is 0 dB, 50 is -6 dB)"},
        {"kStereoC2C2", "a detector weight in percent (100 is 0 dB, 50 is -6 dB)"},
        {"kNoiseGain", "-200 is silence"},
        {"kSCNoise", "-200 is silence"},
        {"kDryLPFSlope", "0 is off, 12 or 24 dB per octave"},
        {"kABBank", "the compare row, 0 to 7 (A to H)"},
    };
    return table;
}

// "0 = Off, 1 = PL, 2 = Split" from a stepped parameter's options.
std::string options(const ParameterDescription& parameter) {
    // A two-state switch whose unit is On/Off or Off/On reads as "0 = off, 1 = on" whichever order
    // the unit text uses.
    if (parameter.stepCount == 1 && (parameter.units == "On/Off" || parameter.units == "Off/On"))
        return "0 = off, 1 = on";
    std::vector<std::string> names;
    std::string name;
    // Appending a '/' ends the last name, so "Off/PL/Split" gives three names and an empty unit
    // gives one empty name.
    for (char c : parameter.units + "/") {
        if (c == '/') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    // The names must match the states, so stepCount 2 needs 3 names; an unstepped parameter
    // (stepCount 0) never matches, because at least two names are required.
    if (names.size() < 2 || parameter.stepCount + 1 != static_cast<int>(names.size()))
        return {};
    // Values are spaced evenly: min 0, max 2 and stepCount 2 give a step of 1 and "0 = Off, 1 =
    // PL, 2 = Split".
    const double step = (parameter.max - parameter.min) / parameter.stepCount;
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + number(parameter.min + step * static_cast<double>(i)) + " = " + names[i];
    return text;
}

} // namespace

std::string parameterListText(const std::vector<ParameterDescription>& parameters) {
    std::string text = "NAME                 DISPLAY NAME   UNIT   RANGE               DEFAULT  MEANING\n";
    char line[512];
    for (const ParameterDescription& parameter : parameters) {
        const std::string stepped = options(parameter);
        const auto note = notes().find(parameter.name);
        // A note takes precedence over the option list.
        std::string meaning = note != notes().end() ? note->second : stepped;
        // Every stepCount-1 parameter shows "-" as its unit, even when its options were not
        // spelled out.
        const bool optionsAsUnit = !stepped.empty() || parameter.stepCount == 1;
        const std::string unit = optionsAsUnit || parameter.units.empty() ? "-" : parameter.units;
        // Columns are padded to at least the header's widths; longer values push the rest of the
        // row right, and a row over 511 characters is cut short.
        std::snprintf(line, sizeof line, "%-20s %-14s %-6s %-19s %-8s %s\n", parameter.name.c_str(),
                      parameter.title.c_str(), unit.c_str(),
                      (number(parameter.min) + " to " + number(parameter.max)).c_str(),
                      number(parameter.defaultValue).c_str(), meaning.c_str());
        text += line;
    }
    return text;
}

} // namespace tallowmere::render
