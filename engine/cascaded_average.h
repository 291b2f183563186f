#pragma once
// Gain smoothing by two cascaded moving averages of trunc(3n/4) and trunc(n/4) samples, each
// divided by its nominal length (3n/4, n/4) as a real number: the detector's FIR smoothing and
// the clip limiter's window. Owns its state: running sums over two rings of kCapacity entries
// and their write positions. The owner keeps the length n and calls rebuild when it changes;
// below 4 samples there is no smoothing, but the first ring still records every input so that
// switching the smoothing on starts from the present values.
//
// Audio thread only. A loop takes a Pass (the state in locals: stores through the loop's
// buffers could reach the object's fields as far as the compiler knows) and hands it back.
#include "engine/denormal_flush.h"

#include <algorithm>

class CascadedAverage {
public:
    static constexpr int kCapacity = 8192; // longest length n
    static constexpr int kMask = kCapacity - 1;

    static bool smooths(int n) { return n > 3; }

    // Both rings hold `history` (what the past is taken to have been) and the positions go back
    // to the start; the sums are as rebuild(n) makes them.
    void restart(double history, int n);

    // Makes both running sums and the second ring agree with the history in the first ring
    // (the entries just before its position), as if averages of length n had been running all
    // along.
    void rebuild(int n);

    // The state `leader` reached with count values from the state this average had too before
    // them (rebuilt: the leader was rebuilt for a new length before them).
    void follow(const CascadedAverage& leader, int count, bool rebuilt);

    // The state of one loop over samples at length n.
    class Pass {
    public:
        // The smoothed value after x (only when smooths(n)).
        [[gnu::always_inline]] double step(double x) {
            sum1_ = flushDenormalFast(sum1_ + x - ring1_[(pos1_ - lag1_) & kMask]);
            ring1_[pos1_] = x;
            const double t = sum1_ * scale1_;
            sum2_ = flushDenormalFast(sum2_ + t - ring2_[(pos2_ - lag2_) & kMask]);
            ring2_[pos2_] = t;
            advance(1);
            return sum2_ * scale2_;
        }

        // Without smoothing: x only goes into the history.
        [[gnu::always_inline]] void record(double x) {
            ring1_[pos1_] = x;
            advance(1);
        }

        // record for count values.
        void record(const double* x, int count) {
            const int first = std::min(count, kCapacity - pos1_);
            std::copy_n(x, first, ring1_ + pos1_);
            std::copy_n(x + first, count - first, ring1_);
            advance(count);
        }

    private:
        friend class CascadedAverage;
        [[gnu::always_inline]] void advance(int count) {
            pos1_ = (pos1_ + count) & kMask;
            pos2_ = (pos2_ + count) & kMask;
        }

        double* ring1_;
        double* ring2_;
        double sum1_, sum2_;
        int pos1_, pos2_;
        int lag1_, lag2_;
        double scale1_, scale2_;
    };

    Pass begin(int n) {
        Pass p;
        p.ring1_ = ring1_;
        p.ring2_ = ring2_;
        p.sum1_ = sum1_;
        p.sum2_ = sum2_;
        p.pos1_ = pos1_;
        p.pos2_ = pos2_;
        p.lag1_ = 3 * n / 4;
        p.lag2_ = n / 4;
        p.scale1_ = smooths(n) ? 4.0 / (3.0 * n) : 0.0;
        p.scale2_ = smooths(n) ? 4.0 / n : 0.0;
        return p;
    }

    void end(const Pass& p) {
        sum1_ = p.sum1_;
        sum2_ = p.sum2_;
        pos1_ = p.pos1_;
        pos2_ = p.pos2_;
    }

private:
    double sum1_ = 0.0, sum2_ = 0.0;
    int pos1_ = 0, pos2_ = 0;
    double ring1_[kCapacity];
    double ring2_[kCapacity];
};
