/*
 * Sets up and copies the state of the two cascaded moving averages, while the per-sample work is
 * left to Pass. restart fills both rings with one value and resets both positions; rebuild then
 * derives the running sums and the second ring from the first ring's history. follow copies
 * another average's state after a block instead of recomputing it.
 */
#include "engine/cascaded_average.h"

#include <algorithm>
#include <iterator>

namespace {

// count entries of two rings, ending before slot end (mod their size).
void copyRingSpan(const double* from, double* to, int end, int count) {
    // A span that crosses the ring's end is copied in two pieces. For example, end 2 and count 5
    // give start 8189, then 3 entries from there and 2 from slot 0.
    const int start = (end - count) & CascadedAverage::kMask;
    const int first = std::min(count, CascadedAverage::kCapacity - start);
    std::copy_n(from + start, first, to + start);
    std::copy_n(from, count - first, to);
}

} // namespace

void CascadedAverage::restart(double history, int n) {
    std::fill(std::begin(ring1_), std::end(ring1_), history);
    std::fill(std::begin(ring2_), std::end(ring2_), history);
    pos1_ = pos2_ = 0;
    rebuild(n);
}

void CascadedAverage::rebuild(int n) {
    const int len1 = 3 * n / 4;
    const int len2 = n / 4;
    double s1 = 0.0;
    for (int i = 1; i <= len1; ++i)
        s1 += ring1_[(pos1_ - i) & kMask];
    sum1_ = s1;
    sum2_ = 0.0;
    if (len2 == 0)
        return;
    // Each second-ring entry is the scaled first average as it stood i samples ago. It is found by
    // sliding the window back one sample per step.
    const double scale1 = 4.0 / (3.0 * n);
    for (int i = 1; i <= len2; ++i) {
        const double v = s1 * scale1;
        ring2_[(pos2_ - i) & kMask] = v;
        sum2_ += v;
        s1 += ring1_[(pos1_ - len1 - i) & kMask] - ring1_[(pos1_ - i) & kMask];
    }
}

void CascadedAverage::follow(const CascadedAverage& leader, int count, bool rebuilt) {
    // Beyond kCapacity values every slot was overwritten, so copying the whole ring is enough.
    const int written = std::clamp(count, 0, kCapacity);
    copyRingSpan(leader.ring1_, ring1_, leader.pos1_, written);
    // A rebuild writes the second ring before its position.
    if (rebuilt)
        std::copy(std::begin(leader.ring2_), std::end(leader.ring2_), ring2_);
    else
        copyRingSpan(leader.ring2_, ring2_, leader.pos2_, written);
    sum1_ = leader.sum1_;
    sum2_ = leader.sum2_;
    pos1_ = leader.pos1_;
    pos2_ = leader.pos2_;
}
