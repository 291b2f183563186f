#include "engine/hold_cascade.h"

#include "engine/dsp_math.h"
#include "engine/pair_loop.h"

#include <algorithm>
#include <iterator>
#include <utility>

void HoldCascade::clear() {
    std::fill(std::begin(cascade_), std::end(cascade_), 0.0);
    pos_ = 0;
}

namespace {

// count entries of two rings of mask + 1 entries, ending before slot end (mod the size).
void copyRingSpan(const double* from, double* to, int mask, int end, int count) {
    const int start = (end - count) & mask, first = std::min(count, mask + 1 - start);
    std::copy_n(from + start, first, to + start);
    std::copy_n(from, count - first, to);
}

} // namespace

void HoldCascade::beginBlock(int size, int levels, int offset) {
    if (levels > levels_)
        std::fill(cascade_ + (1 << levels_) - 1, cascade_ + (1 << levels) - 1, 0.0);
    size_ = size;
    levels_ = levels;
    offset_ = offset;
}

// Level j passes on the larger of its input and the input 2^j samples before: the maximum over
// 2^(j+1) samples. The last level looks back by less (its offset), which trims the span to L.
// Worked level by level over the run, the look-backs are plain copies and the maxima run on
// pairs.
void HoldCascade::process(double* values, double* scratch, int n) {
    using namespace tallowmere::pairs;
    const int pos = pos_;
    double* in = values;
    double* out = scratch;
    for (int j = 0; j < levels_; ++j) {
        const int size = 1 << j, mask = size - 1;
        double* const ring = cascade_ + mask;
        const int back = j == levels_ - 1 ? size - (offset_ & mask) : size;
        // The inputs `back` samples before: from the ring, then from this run.
        const int fromRing = std::min(back, n);
        readRing(ring, mask, pos - back, out, fromRing);
        std::copy_n(in, n - fromRing, out + fromRing);
        forPairs(n, [&](int i, auto lanes) {
            lanes.store(out + i, tallowmere::fastmath::laneMax(lanes.load(out + i), lanes.load(in + i)));
        });
        const int kept = std::min(size, n);
        writeRing(in + n - kept, ring, mask, pos + n - kept, kept);
        std::swap(in, out);
    }
    if (in != values)
        std::copy_n(in, n, values);
    pos_ = (pos + n) & (size_ - 1);
}

void HoldCascade::follow(const HoldCascade& leader, int count) {
    for (int j = 0; j < leader.levels_; ++j) {
        const int size = 1 << j, mask = size - 1;
        // A level that joined with the block was emptied as a whole.
        const int written = j >= levels_ ? size : std::min(size, count);
        copyRingSpan(leader.cascade_ + mask, cascade_ + mask, mask, leader.pos_, written);
    }
    pos_ = leader.pos_;
    size_ = leader.size_;
    levels_ = leader.levels_;
    offset_ = leader.offset_;
}
