/*
 * Renders every AAX instance in the host's list. For each render context it copies the host
 * transport into the effect's time record and maps the host's channel pointers and side-chain key
 * into fixed-size pointer tables. It then runs the effect's 32-bit process over the block and
 * writes peak and gain-reduction meter values. AAXWrap_RenderAudio walks the contexts and passes
 * each one that has an adapter to renderInstance, which takes the time record, channel count and
 * core from that adapter.
 */
#include "adapters/aax/aaxwrap_render.h"

#include "adapters/aax/aaxwrap_context.h"
#include "adapters/aax/aaxwrap_parameters.h"
#include "core/block_pieces.h"
#include "core/plug.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kInputSlots = 16;
constexpr int kOutputSlots = 8;
// Host tick positions are divided by this to give quarter-note positions: a tick position of
// 1920000 becomes ppqPos 2.0, and loop start and end are converted the same way.
constexpr double kTicksPerQuarter = 960000.0;
constexpr VstInt32 kTransportValid =
    kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstCyclePosValid | kVstTimeSigValid; // 0x3700: no bar start

// Sample rate and clock are copied only when their context fields are present. Without a transport
// node or transport, the tempo, meter, positions and flags keep whatever the time record held from
// before.
void readTransport(VstTimeInfo& time, const AAXWrap_RenderContext& context) {
    if (context.sampleRate)
        time.sampleRate = *context.sampleRate;
    if (context.clock)
        time.nanoSeconds = static_cast<double>(*context.clock);
    AAX_ITransport* transport = context.transportNode ? context.transportNode->GetTransport() : nullptr;
    if (!transport)
        return;
    double tempo = 0.0;
    int32_t numerator = 0;
    int32_t denominator = 0;
    bool playing = false;
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t ticks = 0;
    int64_t sample = 0;
    transport->GetCurrentTempo(&tempo);
    transport->GetCurrentMeter(&numerator, &denominator);
    transport->IsTransportPlaying(&playing);
    transport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd);
    transport->GetCurrentTickPosition(&ticks);
    transport->GetCurrentNativeSampleLocation(&sample);
    time.tempo = tempo;
    time.timeSigNumerator = numerator;
    time.timeSigDenominator = denominator;
    // The flags are rebuilt from nothing on every block, so playing and cycle bits from an earlier
    // block never linger.
    time.flags = kTransportValid | (playing ? kVstTransportPlaying : 0) | (looping ? kVstTransportCycleActive : 0);
    time.cycleStartPos = static_cast<double>(loopStart) / kTicksPerQuarter;
    time.ppqPos = static_cast<double>(ticks) / kTicksPerQuarter;
    time.cycleEndPos = static_cast<double>(loopEnd) / kTicksPerQuarter;
    time.samplePos = static_cast<double>(sample);
}

float peakOf(const float* samples, int32_t frames) {
    float peak = 0.0f;
    for (int32_t i = 0; i < frames; ++i) {
        const float a = std::fabs(samples[i]);
        peak = a > peak ? a : peak; // NaN never wins
    }
    return peak;
}

void writeMeter(float* const* meters, int index, float value) {
    if (meters[index])
        *meters[index] = value;
}

void renderInstance(AAXWrap_Parameters& adapter, const AAXWrap_RenderContext& context) {
    readTransport(adapter.getTimeInfo(), context);
    // A missing buffer length counts as zero frames. Like missing channel tables, it ends the
    // block before anything is processed or metered.
    const int32_t frames = context.bufferLength ? *context.bufferLength : 0;
    if (frames <= 0 || !context.inputs || !context.outputs)
        return;
    const int n = adapter.getMainChannels();
    const int32_t keyIndex = context.sideChainIndex ? *context.sideChainIndex : 0;
    // Only a side-chain index above zero selects a key channel; index 0 or a missing field leaves
    // the key slots null.
    float* key = keyIndex > 0 ? context.inputs[keyIndex] : nullptr;
    float* inputs[kInputSlots] = {};
    float* outputs[kOutputSlots] = {};
    for (int i = 0; i < n; ++i) {
        inputs[i] = context.inputs[i];
        outputs[i] = context.outputs[i];
        if (!inputs[i] || !outputs[i])
            return;
        // The key fills the slots just after the main channels: with n = 2, slots 2 and 3 both
        // point at the one key buffer. A null main channel ends the block with outputs and meters
        // untouched.
        inputs[n + i] = key;
    }

    // Input peaks before the block: hosts may process in place.
    float inPeak[2] = {};
    for (int i = 0; i < n; ++i)
        inPeak[i] = peakOf(inputs[i], frames);

    // Longer host blocks than the effect's block size go through in pieces.
    Plug& core = *adapter.getCore();
    AEffect* effect = core.getAeffect();
    // The lambda captures the AEffect pointer and calls its processReplacing once for each piece
    // that processInPieces hands it.
    processInPieces(
        inputs, kInputSlots, outputs, kOutputSlots, frames, core.getBlockSize(),
        [effect](float** in, float** out, int32_t count) { effect->processReplacing(effect, in, out, count); });

    if (!context.meters)
        return;
    // Gain reduction as the attenuation the gain computer applies (0: none, 1: silence); the
    // computer's one gain covers compression and expansion alike, so it goes to GR1.
    float gain = 1.0f;
    // The smallest gain over the main channels wins: gains 0.8 and 0.5 give 0.5, so reduction 0.5.
    // A gain outside 0..1, such as a channel reporting -1, gives reduction 0.
    for (int i = 0; i < n; ++i) {
        const float g = core.getGainReduction(i);
        if (g < gain)
            gain = g;
    }
    const float reduction = gain >= 0.0f && gain <= 1.0f ? 1.0f - gain : 0.0f;
    // Meter slots run as n input peaks, n output peaks, the reduction, then a zero: with n = 2,
    // slots 0-1 are in, 2-3 out, 4 reduction, 5 zero. Null slots are skipped by writeMeter.
    int m = 0;
    for (int i = 0; i < n; ++i)
        writeMeter(context.meters, m++, inPeak[i]);
    for (int i = 0; i < n; ++i)
        writeMeter(context.meters, m++, peakOf(outputs[i], frames));
    writeMeter(context.meters, m++, reduction);
    writeMeter(context.meters, m, 0.0f);
}

} // namespace

void AAXWrap_RenderAudio(void* const instancesBegin[], const void* instancesEnd) {
    const auto* end = static_cast<void* const*>(instancesEnd);
    // A null begin pointer renders nothing; contexts that are null or carry no adapter are
    // skipped, and the rest render in list order.
    for (void* const* walk = instancesBegin; walk && walk < end; ++walk) {
        const auto* context = static_cast<const AAXWrap_RenderContext*>(*walk);
        AAXWrap_Parameters* adapter = context && context->adapter ? *context->adapter : nullptr;
        if (adapter)
            renderInstance(*adapter, *context);
    }
}
