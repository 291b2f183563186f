#pragma once
// Gaussian noise for the engine's main and key noise. The whole generator state is one int32
// (0 at the start), stored XOR-ed with a mask between calls; the sequence depends only on how many
// draws were taken since the state was 0.
#include <cstdint>

// Two independent standard normal values (mean 0, variance 1): channel 1 and channel 2 of a frame.
void makeNoiseSample(double* out1, double* out2, int32_t* state);

// count pairs at once: the same values as count calls of makeNoiseSample (to within 1e-15 of
// each), the same state afterwards.
void makeNoiseSamples(double* out1, double* out2, int count, int32_t* state);

// One uniform value in (0, 1) from the same generator.
double uniformStep(int32_t* state);
