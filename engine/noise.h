#pragma once
// Gaussian noise for the engine's main and key noise. The whole generator state is one int32
// (0 at the start), stored XOR-ed with a mask between calls; the sequence depends only on how many
// draws were taken since the state was 0.
#include <cstdint>

// Two independent standard normal values (mean 0, variance 1): channel 1 and channel 2 of a frame.
void makeNoiseSample(double* out1, double* out2, int32_t* state);

// How makeNoiseSamples turns accepted trials into values. Both draw the same trials, so the state
// moves exactly as with makeNoiseSample either way.
enum class NoisePrecision {
    kExact,  // within 1e-15 of makeNoiseSample
    kCoarse, // within kCoarseNoiseError of makeNoiseSample, at a fraction of the cost
};

// The largest difference of a coarse value from the exact one (the values reach about 9.2).
inline constexpr double kCoarseNoiseError = 1e-5;

// Noise that is added scaled by `level` may be drawn coarsely when the scaled difference stays
// within 1e-12: far below anything audible or measurable against the signal it is added to.
inline NoisePrecision noisePrecisionFor(double level) {
    const double size = level < 0.0 ? -level : level;
    return size * kCoarseNoiseError <= 1e-12 ? NoisePrecision::kCoarse : NoisePrecision::kExact;
}

// The vector registers makeNoiseSamples may use: the widest the processor runs (AVX2 where it has
// it), or SSE2 only. Both give the same values.
enum class NoiseVectors { kWidest, kSse2 };

// count pairs at once: the values of count calls of makeNoiseSample (to the precision asked for),
// the same state afterwards.
void makeNoiseSamples(double* out1, double* out2, int count, int32_t* state,
                      NoisePrecision precision = NoisePrecision::kExact, NoiseVectors vectors = NoiseVectors::kWidest);

// One uniform value in (0, 1) from the same generator.
double uniformStep(int32_t* state);
