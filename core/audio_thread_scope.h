#pragma once
// Which thread is the host's audio thread right now. The effect must not lock, allocate or call
// its host there, so operations that would (host notifications, editor echoes, the costly engine
// update) check this and hand their work to the idle tick instead.
//
// The process entries of the effect mark their thread for the duration of a block; an adapter
// that applies host parameter changes on the audio thread before the block (a VST3 parameter
// queue) wraps its whole process call in one AudioThreadScope so those changes count as well.
// Scopes nest.

namespace tallowmere {

class AudioThreadScope {
public:
    AudioThreadScope();
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;
};

// True while the calling thread is inside an AudioThreadScope.
bool onAudioThread();

} // namespace tallowmere
