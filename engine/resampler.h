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
// entries. The windowed sinc is symmetric, so each kernel is folded: the two input samples that
// share a tap are added before the one multiply. Two outputs are computed side by side on a pair of
// doubles (at factor 2 neighbouring inputs' outputs of each phase, at 0.5 neighbouring outputs), so
// no horizontal sums are needed, and either lane gives the same bits for an output; where the
// machine has them, vectors of four doubles take four outputs at once with the same operations in
// each lane. Every other factor, or a table of another density, reads the table sample by sample.
//
// Audio thread only; buffers are allocated by the constructor and never again.
#include "engine/fast_math.h"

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

    // Whether the kernels run on vectors of four doubles here (x86-64 with AVX), which give the
    // same bits as pairs; on by default where available. Off: pairs only, for comparing.
    static bool wideVectorsAvailable();
    void useWideVectors(bool on) { wide_ = on && wideVectorsAvailable(); }

private:
    using Double2 = tallowmere::fastmath::Double2;
    // The taps of one output phase, the gain included, for the output's input index i: pair p
    // multiplies x[i + lower - p] + x[i + upper + p] by pairTaps[p] (the tap in both lanes), and
    // each single multiplies x[i + offset] alone.
    struct Single {
        int offset = 0;
        Double2 tap = {0.0, 0.0};
    };
    struct Kernel {
        int lower = 0, upper = 0;
        std::vector<Double2> pairTaps;
        std::vector<Single> singles;
        bool empty() const { return pairTaps.empty() && singles.empty(); }
    };
    Kernel layOutKernel(double factor, double frac) const;
    int filterWithKernels(double factor, int count);
    // The kernels of the engine's table (34 entries, 2 per input sample), with their shapes known
    // to the compiler: doubling computes both phases in one pass over shared input, halving reads
    // the input split into its even and odd samples, so that two outputs two samples apart are
    // neighbours in memory.
    bool engineShapes() const;
    void doubleEngineShapes(int start, int count);
    void halveEngineShapes(int start, int produced);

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
    bool engineShapes_ = false;
    bool wide_ = false;
    // Halving's input split into its even and odd samples (the odd ones from the middle on).
    std::vector<double> splitInput_;
};
