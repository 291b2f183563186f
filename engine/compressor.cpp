#include "engine/compressor.h"

// Every member starts from its initializer: unity ramps and gains at rest, detectors reset at
// 44100 Hz without FIR smoothing, rings silent.
compressor::compressor() = default;

compressor::~compressor() = default;
