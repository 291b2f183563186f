#pragma once
// Running maximum over the last L values (L up to 4096), for the detector's hold and the clip
// limiter's window. Owns its levels: level j keeps the last 2^j values that entered it, stored
// one after another from index 2^j - 1.
//
// Audio thread only. A length is given as the power of two not below L, its base-2 logarithm
// and their difference (size, levels, offset); beginBlock takes it for a whole block.
class HoldCascade {
public:
    static constexpr int kCapacity = 4096; // longest length; levels of 1, 2, 4 ... 2048 entries

    HoldCascade() { clear(); }

    // Forgets every value; the position goes back to the start.
    void clear();

    // The length for the block about to run. Levels that join when the hold grows still keep
    // the peaks of when they last served; they start empty instead, or the longer hold would
    // bring those back.
    void beginBlock(int size, int levels, int offset);

    // A length of more than one value: with L <= 1 the values pass unchanged.
    bool active() const { return levels_ > 0; }

    // The running maximum of values[0 .. n-1] in place (scratch: room for n values).
    void process(double* values, double* scratch, int n);

    // The state `leader` reached with its last block of count values, from the state this
    // cascade had too before that block (copies the entries the block wrote).
    void follow(const HoldCascade& leader, int count);

private:
    int pos_ = 0;                            // write position, below the block's size
    int size_ = 1, levels_ = 0, offset_ = 1; // the length of the present block
    double cascade_[kCapacity];
};
