/*
 * Keeps two lists as macros that take, as arguments, the macros to apply to each entry. A user
 * defines small macros that pick the fields it needs, expands the list with them and then
 * undefines them. Here the lists become the ParamIndex and GuiTag enumerations; param_enum.cpp
 * turns them into kParamEnumText, and param_info.cpp turns them into the rows of the built-in
 * parameter table. A parameter's index comes only from its position, so an entry appended after
 * kDynExpanderOffset takes the next index and appears in the enumeration, the text and the table
 * at once. Nothing here holds state at run time: the preprocessor and compiler resolve all of it.
 */
#pragma once
// The names of the parameters and of the editor-side tags, each with its number. One list feeds
// the C++ enumerations, the parameter table and the enum text that the name registry parses, so
// they cannot drift apart. The names are also the keys of stored state and of the layout's tags:
// never rename or reorder an entry.
#include <cstdint>

// clang-format off
// X(name, display name, label or options, default, min, max, mapping type), in index order; the
// first parameter goes through FIRST so the enum text can give it its "=0".
#define TALLOWMERE_PARAMETERS(FIRST, X)                                                  \
    FIRST(kBypass, "Bypass", "On/Off", 0, 0, 1, kMapOnOff)                               \
    X(kIpTrim, "Ip Trim", "dB", 0, -24, 24, kMapLinear)                                  \
    X(kPreEQ, "PreEQ", "On/Off", 1, 0, 1, kMapOnOff)                                     \
    X(kLPFEnable, "LPF", "On/Off", 0, 0, 1, kMapOnOff)                                   \
    X(kLPFFreq, "LPFFreq", "Hz", 24000, 20, 24000, kMapLog)                              \
    X(kLPFSlope, "LPFSlope", "6/12/18/24dB", 12, 6, 24, kMapSteps6)                      \
    X(kHPFEnable, "HPF", "On/Off", 0, 0, 1, kMapOnOff)                                   \
    X(kHPFFreq, "HPFFreq", "Hz", 20, 20, 24000, kMapLog)                                 \
    X(kHPFSlope, "HPFSlope", "6/12/18/24dB", 12, 6, 24, kMapSteps6)                      \
    X(kNoise, "Noise", "On/Off", 0, 0, 1, kMapOnOff)                                     \
    X(kNoiseGain, "NoiseLvl", "dB", -200, -200, 0, kMapLinear)                           \
    X(kNoisePrePost, "NoisePre", "Off/On", 0, 0, 1, kMapInteger)                         \
    X(kWetDry, "Wet/Dry", "%", 100, 0, 100, kMapLinear)                                  \
    X(kDryLPFFreq, "DryFreq", "Hz", 24000, 20, 24000, kMapLog)                           \
    X(kDryLPFSlope, "DrySlope", "Off/12dB/24dB", 0, 0, 24, kMapSteps12)                  \
    X(kSplitEQ, "LP SplitEQ", "Off/PL/Split", 0, 0, 2, kMapInteger)                      \
    X(kCompband, "Split Mix", "%", 100, 0, 200, kMapLinear)                              \
    X(kGain, "Gain", "dB", 0, -24, 48, kMapLinear)                                       \
    X(kCompgain, "Output Trim", "dB", 0, -24, 24, kMapLinear)                            \
    X(kSCIntExt, "SC Ext", "Int/Ext", 0, 0, 1, kMapOnOff)                                \
    X(kSCEQActive, "SCEQ", "On/Off", 0, 0, 1, kMapOnOff)                                 \
    X(kSCEQHPF, "SCHPF", "On/Off", 0, 0, 1, kMapOnOff)                                   \
    X(kSCEQHPFFreq, "SCHPFFreq", "Hz", 20, 20, 24000, kMapLog)                           \
    X(kSCEQHPFSlope, "SCHPFSlope", "6/12/18/24dB", 12, 6, 24, kMapSteps6)                \
    X(kSCEQHPFType, "SCHPFType", "HPF/Shelf", 0, 0, 1, kMapInteger)                      \
    X(kSCEQHPFGain, "SCHPFGain", "dB", 0, -24, 24, kMapLinear)                           \
    X(kSCEQGain, "SCEQGain", "dB", 0, -24, 24, kMapLinear)                               \
    X(kSCEQFreq, "SCEQFreq", "Hz", 1000, 20, 24000, kMapLog)                             \
    X(kSCEQQ, "SCEQQ", "", 0.8, 0.1, 20, kMapLog)                                        \
    X(kSCEQLPF, "SCLPF", "On/Off", 0, 0, 1, kMapOnOff)                                   \
    X(kSCEQLPFFreq, "SCLPFFreq", "Hz", 24000, 20, 24000, kMapLog)                        \
    X(kSCEQLPFSlope, "SCLPFSlope", "6/12/18/24dB", 12, 6, 24, kMapSteps6)                \
    X(kSCEQLPFType, "SCLPFType", "LPF/Shelf", 0, 0, 1, kMapInteger)                      \
    X(kSCEQLPFGain, "SCLPFGain", "dB", 0, -24, 24, kMapLinear)                           \
    X(kSCNoise, "SCNoise", "dB", -200, -200, 0, kMapLinear)                              \
    X(kSCNoisePrePost, "SCNoisePre", "Off/On", 0, 0, 1, kMapInteger)                     \
    X(kSCExtMix, "SCExtMix", "%", 100, 0, 100, kMapLinear)                               \
    X(kDynThresh, "Threshold", "dB", 0, -80, 24, kMapLinear)                             \
    X(kDynRatio, "Ratio", "", 0, 0, 2, kMapSquare)                                       \
    X(kDynExpansion, "Expansion", "", 0, 0, 1, kMapLinear)                               \
    X(kDynInvRatio, "iRatio", "On/Off", 0, 0, 1, kMapOnOff)                              \
    X(kDynInvExpansion, "iExpand", "On/Off", 0, 0, 1, kMapOnOff)                         \
    X(kDynBleed, "Bleed", "", 0, 0, 1, kMapCube)                                         \
    X(kDynCeil, "Ceil", "dB", 160, 0, 160, kMapLinear)                                   \
    X(kDynCeilCurve, "CeilCurve", "%", 0, 0, 100, kMapLinear)                            \
    X(kDynDepth, "Depth", "dB", 160, 0, 160, kMapLinear)                                 \
    X(kDynKnee, "Knee", "dB", 0, 0, 24, kMapLinear)                                      \
    X(kDynAnKnee, "AnKnee", "", 0, 0, 4, kMapCube)                                       \
    X(kDynHysth, "Hystheresis", "dB", 0, 0, 24, kMapLinear)                              \
    X(kDynAutoGain, "AutoGain", "On/Off", 0, 0, 1, kMapOnOff)                            \
    X(kDynAutoLevel, "AutoLevel", "dB", -6, -48, 0, kMapLinear)                          \
    X(kTDAttack, "Attack", "ms", 50, 0.001, 1000, kMapLog)                               \
    X(kTDRelease, "Release", "ms", 150, 0.001, 5000, kMapLog)                            \
    X(kTDAttackScale, "AttScale", "x", 1, 0.25, 4, kMapLog)                              \
    X(kTDReleaseScale, "RelScale", "x", 1, 0.25, 4, kMapLog)                             \
    X(kTDCurveLaw, "CurveLaw", "%", 0, 0, 100, kMapLinear)                               \
    X(kTDTimeScale, "TimeScale", "%", 100, 25, 400, kMapLog)                             \
    X(kTDAttackType, "AttType", "%", 0, 0, 100, kMapLinear)                              \
    X(kTDReleaseType, "RelType", "%", 0, 0, 100, kMapLinear)                             \
    X(kTDAROrder, "AROrder", "RA/AR", 0, 0, 1, kMapInteger)                              \
    X(kTDARCoupling, "ARCoupling", "On/Off", 0, 0, 1, kMapOnOff)                         \
    X(kTDHold, "Hold", "ms", 0, 0, 180, kMapCube)                                        \
    X(kTDLookahead, "Lookahead", "ms", 0, 0, 180, kMapCube)                              \
    X(kTDFIRSmooth, "FIRSmooth", "ms", 0, 0, 180, kMapCube)                              \
    X(kTDVCASmooth, "VCASmooth", "Hz", 20000, 0.01, 20000, kMapLog)                      \
    X(kTDAutoRelease, "AutoRelease", "On/Off", 0, 0, 1, kMapOnOff)                       \
    X(kTDARShort, "ARShort", "ms", 50, 0.001, 5000, kMapLog)                             \
    X(kTDARLong, "ARLong", "ms", 500, 0.001, 5000, kMapLog)                              \
    X(kTDARScale, "ARScale", "%", 79, 0, 100, kMapLinear)                                \
    X(kTDRMS, "RMS", "ms", 0, 0, 1000, kMapCube)                                         \
    X(kTransOn, "TSEnable", "Off/On", 0, 0, 1, kMapOnOff)                                \
    X(kTransAtt, "TSAttack", "dB", 0, -24, 24, kMapLinear)                               \
    X(kTransSus, "TSSustain", "dB", 0, -24, 24, kMapLinear)                              \
    X(kTransEnvTime, "TSEnvTime", "ms", 50, 1, 2000, kMapLog)                            \
    X(kTransAttTime, "TSAttTime", "ms", 100, 1, 2000, kMapLog)                           \
    X(kTransSusTime, "TSSusTime", "ms", 750, 1, 2000, kMapLog)                           \
    X(kTransMax, "TSMax", "dB", 12, 0, 96, kMapLinear)                                   \
    X(kCLEnable, "CLEnable", "Off/On", 0, 0, 1, kMapOnOff)                               \
    X(kCLBasis, "CLLimit", "%", 100, 0, 100, kMapLinear)                                 \
    X(kCLRelease, "CLRelease", "ms", 250, 0, 500, kMapCube)                              \
    X(kCLDrive, "CLDrive", "dB", 0, -24, 24, kMapLinear)                                 \
    X(kCLCeil, "CLCeil", "dB", -0.1, -24, 24, kMapLinear)                                \
    X(kCLSoft, "CLSoft", "%", 0, 0, 100, kMapLinear)                                     \
    X(kStereoMS, "M/S", "On/Off", 0, 0, 1, kMapOnOff)                                    \
    X(kStereoC1C1, "C1->C1", "%", 50, 0, 100, kMapLinear)                                \
    X(kStereoC1C2, "C1->C2", "%", 50, 0, 100, kMapLinear)                                \
    X(kStereoC2C1, "C2->C1", "%", 50, 0, 100, kMapLinear)                                \
    X(kStereoC2C2, "C2->C2", "%", 50, 0, 100, kMapLinear)                                \
    X(kStereoC1Type, "C1 Type", "Sum/Peak", 0, 0, 1, kMapInteger)                        \
    X(kStereoC2Type, "C2 Type", "Sum/Peak", 0, 0, 1, kMapInteger)                        \
    X(kStereoC1Bypass, "C1 Bypass", "Off/On", 0, 0, 1, kMapOnOff)                        \
    X(kStereoC2Bypass, "C2 Bypass", "Off/On", 0, 0, 1, kMapOnOff)                        \
    X(kListen, "Listen", "Out/SC/In/Dry/SC1/SC2/O1/O2/Sp", 0, 0, 8, kMapInteger)         \
    X(kOversample, "Oversample", "On/Off", 0, 0, 1, kMapOnOff)                           \
    X(kABBank, "A/B", "", 0, 0, 7, kMapInteger)                                          \
    X(kCLPrePost, "CLPrePost", "Pre/Post", 1, 0, 1, kMapInteger)                         \
    X(kDynExpanderOffset, "ExpOffset", "dB", 0, 0, 36, kMapLinear)

// Editor-side tags: AT(name, number) where the numbering starts or skips, X(name) otherwise
// (the previous tag's number plus one).
#define TALLOWMERE_GUI_TAGS(AT, X)                                                      \
    AT(kGUIEQGraph, 500) X(kGUIPresetMenu) X(kGUIProcessMode) X(kGUIStereoMode)         \
    X(kGUIAnalyser) X(kGUIVU) X(kGUIVUZoom) X(kGUISetup) X(kGUIModSaving)               \
    X(kGUIPageChange) X(kGUIListen) X(kGUISelectedBand) X(kGUIDynGraph) X(kGUITimeGraph) \
    X(kGUISave) X(kGUILoad) X(kGUIUndo) X(kGUIRedo) X(kGUIPresetPrev) X(kGUIPresetNext) \
    X(kGUIPresetName) X(kGUIABMenu) X(kGUIABMenuAlt) X(kGUICopyTo) X(kGUIMeterPrePost)  \
    X(kGUIFlat) X(kGUIPrefsChange) X(kGUIClip) X(kGUIMeterReadout)                      \
    AT(kGUITimePlot, 530) X(kGUISCEQGraph) X(kGUIDetectorGraph) X(kGUIMode)             \
    X(kGUIModsTab) X(kGUIModsMenu) X(kGUILoadMods) X(kGUISaveMods) X(kGUIFactorySet)    \
    X(kGUIFactoryPresetNext) X(kGUIFactoryPresetPrev) X(kGUIAdvancedPages)              \
    X(kGUIAdvancedPage1) X(kGUIAdvancedPage2) X(kGUIAdvancedPage3) X(kGUIAdvancedPage4) \
    X(kGUIAdvancedPage5) X(kGUIAdvancedPage6) X(kGUIAdvancedPage7) X(kGUIAdvancedPage8) \
    X(kGUIAdvancedPage9) X(kGUIAdvancedPage10) X(kGUIAdvancedPage11)                    \
    X(kGUIAdvancedPage12)
// clang-format on

#define TALLOWMERE_ENUM_PARAMETER(name, ...) name,
// Unlike the enum text, the parameter enumeration expands the list with one macro in both roles,
// because a C++ enumeration starts at 0 without being told. A tag given through AT restarts the
// count at its number: kGUIEQGraph is 500, kGUIMeterReadout 528, kGUITimePlot 530 and
// kGUIAdvancedPage12 553. Changing an AT number moves every tag after it, up to the next AT. The
// tags start at 500, above every parameter index and kNumParams, so in the registry each number
// from 500 to 553, other than 529, names exactly one tag.
#define TALLOWMERE_ENUM_TAG_AT(name, number) name = number,
// A tag without a number takes its predecessor's number plus one. Inserting or removing a tag in
// the middle of a run therefore renumbers every later tag of that run, both in GuiTag and in the
// registry entries parsed from the enum text. The comma this leaves after the last tag is allowed
// in an enumeration.
#define TALLOWMERE_ENUM_TAG(name) name,

// Parameter indexes 0..96; kNumParams is their count.
enum ParamIndex : std::int32_t {
    // Each entry becomes "name," and kNumParams follows the last one, so it equals the number of
    // entries, 97. That count sizes the std::array of the built-in table, which therefore gets
    // exactly one row per entry. The enum text writes ", kNumParams" after the list without a
    // number, and the registry, taking the previous number plus one, also gives it 97. The
    // std::int32_t base type matches the index type that ParamTable's accessors take.
    TALLOWMERE_PARAMETERS(TALLOWMERE_ENUM_PARAMETER, TALLOWMERE_ENUM_PARAMETER) kNumParams
};

// Editor-side identifiers, kGUIEQGraph = 500 upwards (529 is unused).
enum GuiTag : std::int32_t { TALLOWMERE_GUI_TAGS(TALLOWMERE_ENUM_TAG_AT, TALLOWMERE_ENUM_TAG) };

// This value does not come from either list: the enum text spells "kNumPrograms=16" as a literal
// of its own, so the two must be changed together. In the registry, 16 also numbers kCompband,
// which comes first, so paramNameForId(16) gives "kCompband" while paramIdForName("kNumPrograms")
// gives 16.
inline constexpr std::int32_t kNumPrograms = 16;

#undef TALLOWMERE_ENUM_PARAMETER
#undef TALLOWMERE_ENUM_TAG_AT
#undef TALLOWMERE_ENUM_TAG

// Every name above with its number in the manner of a C enumeration: "kBypass=0, kIpTrim, ...,
// kDynExpanderOffset, kNumParams, kGUIEQGraph=500, ..., kNumPrograms=16".
extern const char* const kParamEnumText;
