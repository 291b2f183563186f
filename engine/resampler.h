#pragma once
// Sample-rate converter by a factor (the engine uses 2 and 0.5): bandlimited interpolation with a
// Kaiser-windowed sinc read, without interpolation, from one small table shared by the process.
//
// Timing: the converter delays by `inputHistory()` samples of its input (82 in the engine's
// configuration: 82 base-rate samples at factor 2, 82 double-rate = 41 base-rate at factor 0.5).
// It starts (and restarts after reset) primed with that much look-ahead of silence, so every call
// that consumes n input samples returns exactly factor*n outputs when factor*n is whole (2n at
// factor 2; n at factor 0.5 with 2n inputs) and no output slot is left unwritten.
//
// Doubling and halving, the engine's factors, run on polyphase kernels laid out from the same table
// entries (one dot product of contiguous taps per output, on pairs of doubles); every other factor
// reads the table sample by sample.
//
// Audio thread only; buffers are allocated by the constructor and never again.
#include <vector>

class Resampler {
public:
    // count is not used. The shared table is built by the first converter constructed, for its
    // density (at least 1); later converters use that table and its density whatever they ask.
    Resampler(double minFactor, double maxFactor, int count, double density);
    // The engine's configuration: factors 0.25 to 4, table density 2.
    static Resampler constructForEngine() { return Resampler(0.25, 4.0, 35, 2.0); }

    // Converts input[*inputUsed .. inputCount-1], advancing *inputUsed over what it took, and
    // writes at most outputCapacity samples; returns how many it wrote. Output that did not fit
    // is kept and delivered first by the next call (which then takes no input until it is out).
    // Returns -1 and changes nothing when factor is above maxFactor, not positive, or so small
    // that the table would be stepped by less than one entry (below 0.5 at density 2) or the
    // filter would reach beyond the kept history.
    int process(double factor, const double* input, int inputCount, int* inputUsed, double* output, int outputCapacity);
    // Back to the constructed state: silent history, nothing pending.
    void reset();

    int inputHistory() const { return inputHistory_; }

    // Every factor through the sample-by-sample table read, the kernels unused: for comparing the
    // two, which agree to rounding.
    void useTableReadOnly(bool on) { tableReadOnly_ = on; }

private:
    // The taps of one output phase over contiguous input: output = sum of taps[m] * x[i + first + m]
    // for the output's input index i, the gain included; zero taps pad it to whole groups of 8.
    struct Kernel {
        int first = 0;
        std::vector<double> taps;
    };
    Kernel layOutKernel(double factor, double frac) const;
    int filterWithKernels(double factor, int count);

    double tableReach(double factor) const;
    int filter(double factor, int count);
    int deliver(double* output, int capacity);

    double maxFactor_;
    double tableDensity_ = 0.0;
    // Position of the next output sample in input samples from the start of inputBuf_.
    double filterTime_ = 0.0;
    int wingLength_ = 0;
    const double* table_ = nullptr;
    std::vector<double> inputBuf_;
    std::vector<double> outputBuf_;
    int inputCapacity_ = 0;
    int inputFill_ = 0;
    int inputHistory_ = 0;
    int outputCapacity_ = 0;
    int pendingOutput_ = 0;
    bool tableReadOnly_ = false;
    // Doubling: outputs on whole and on half input samples; halving: on whole ones.
    Kernel upWhole_, upHalf_, downWhole_;
};
