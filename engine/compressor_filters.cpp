// The engine's filters: set-up from parameter values (update side), the linear-phase kernel
// design, and the main-signal stage of the block process (audio side).
#include "engine/compressor.h"

#include "engine/dsp_math.h"

#include "engine/kaiser_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kKernelWindowBeta = 12.0;

void setBand(EQ& band, int32_t bypass, int32_t type, int32_t order, double freq) {
    band.setBypass(bypass);
    band.setOrder(order);
    band.setType(type);
    // A frequency or level that is not finite keeps the band's present setting: it would only
    // make the band keep its old design while showing a setting it does not have.
    band.setFrequency(finiteOr(freq, band.getFrequency()));
}

// Multiplies spectrum entries 0 .. n/2 (bin k at k*rate/n Hz) by the band's prototype magnitude.
void applyPrototype(const EQ& band, double* spectrum, int n, double rate) {
    PrototypeSection record[kMaxSections];
    band.designPrototype(record);
    const int32_t order = band.getOrder();
    for (int k = 0; k <= n / 2; ++k)
        spectrum[2 * k] *= prototypeMagnitude(static_cast<float>(k * rate / n), record, order);
}

} // namespace

// --- update side ----------------------------------------------------------------------------

void compressor::setMainFilters(bool lpfOn, double lpfFreq, int32_t lpfSlope, bool hpfOn, double hpfFreq,
                                int32_t hpfSlope, int32_t split) {
    lpfFreq = finiteOr(lpfFreq, mainLPF[0].getFrequency());
    hpfFreq = finiteOr(hpfFreq, mainHPF[0].getFrequency());
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        setBand(mainLPF[ch], lpfOn ? 0 : 1, kEQTypeLPF, lpfSlope / 6, lpfFreq);
        setBand(mainHPF[ch], hpfOn ? 0 : 1, kEQTypeHPF, hpfSlope / 6, hpfFreq);
        mainLPF[ch].recompute(true);
        mainHPF[ch].recompute(true);
    }
    if (split != kSplitPL && split != kSplitBand)
        split = kSplitOff;
    // The kernel is in place before the audio thread can see the split mode that uses it.
    if (split != kSplitOff)
        designLinearPhaseIfChanged(lpfOn, lpfFreq, lpfSlope, hpfOn, hpfFreq, hpfSlope);
    splitMode.store(split, std::memory_order_relaxed);
}

void compressor::designLinearPhaseIfChanged(bool lpfOn, double lpfFreq, int32_t lpfSlope, bool hpfOn, double hpfFreq,
                                            int32_t hpfSlope) {
    LinearPhaseMemo& m = linearPhaseMemo;
    if (m.lpfOn == lpfOn && m.hpfOn == hpfOn && m.lpfFreq == lpfFreq && m.hpfFreq == hpfFreq &&
        m.lpfSlope == lpfSlope && m.hpfSlope == hpfSlope && m.rate == baseRate)
        return;
    m = {lpfOn, hpfOn, lpfSlope, hpfSlope, lpfFreq, hpfFreq, baseRate};
    designLinearPhaseFilter();
}

void compressor::setDryFilter(double freq, int32_t slope) {
    for (ZOvevazoEQ& band : dryLPF) {
        setBand(band, slope == 0 ? 1 : 0, kEQTypeLPF, slope != 0 ? slope / 6 : 2, freq);
        band.recompute(true);
    }
}

void compressor::setSidechainFilters(bool active, bool hpfOn, double hpfFreq, int32_t hpfSlope, bool hpfShelf,
                                     double hpfGain, double bellGain, double bellFreq, double bellQ, bool lpfOn,
                                     double lpfFreq, int32_t lpfSlope, bool lpfShelf, double lpfGain) {
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        ZOvevazoEQ& lpf = scLPF[ch];
        setBand(lpf, !(active && lpfOn), lpfShelf ? kEQTypeHighShelf : kEQTypeLPF,
                (!lpfShelf && lpfSlope != 0) ? lpfSlope / 6 : 2, lpfFreq);
        lpf.setGain(lpfShelf ? finiteOr(lpfGain, lpf.getGain()) : 0.0f);

        ZOvevazoEQ& hpf = scHPF[ch];
        setBand(hpf, !(active && hpfOn), hpfShelf ? kEQTypeLowShelf : kEQTypeHPF,
                (!hpfShelf && hpfSlope != 0) ? hpfSlope / 6 : 2, hpfFreq);
        hpf.setGain(hpfShelf ? finiteOr(hpfGain, hpf.getGain()) : 0.0f);

        ZOvevazoEQ& bell = scBell[ch];
        bell.setBypass(!active);
        bell.setType(kEQTypeBell);
        bell.setFrequency(finiteOr(bellFreq, bell.getFrequency()));
        bell.setGain(finiteOr(bellGain, bell.getGain()));
        bell.setQ(finiteOr(bellQ, bell.getQ()));

        lpf.recompute(true);
        hpf.recompute(true);
        bell.recompute(true);
    }
}

void buildLinearPhaseKernel(double* spectrum, int n, const FFTWorkspace& fft) {
    // A real, even spectrum: the upper half mirrors the lower one (conjugated).
    for (int k = 1; k < n / 2; ++k) {
        spectrum[2 * (n - k)] = spectrum[2 * k];
        spectrum[2 * (n - k) + 1] = -spectrum[2 * k + 1];
    }
    fft.inverse(2 * n, spectrum);
    for (int i = 0; i < n; ++i)
        spectrum[i] = spectrum[2 * i];
    // Centred: the zero-phase impulse moves to n/2, which is the kernel's delay.
    std::swap_ranges(spectrum, spectrum + n / 2, spectrum + n / 2);
    applyKaiserWindow(spectrum, n, kKernelWindowBeta);
}

void compressor::designLinearPhaseFilter() {
    const int n = convolverLength;
    std::vector<double> spectrum(2 * static_cast<size_t>(n), 0.0);
    for (int k = 0; k <= n / 2; ++k)
        spectrum[2 * k] = 1.0 / n;
    applyPrototype(mainHPF[0], spectrum.data(), n, baseRate);
    applyPrototype(mainLPF[0], spectrum.data(), n, baseRate);
    buildLinearPhaseKernel(spectrum.data(), n, firConvolver->fft());
    firConvolver->loadKernel(spectrum.data());
}

// --- audio side -----------------------------------------------------------------------------

// A bypassed channel (and a second channel the block does not have) adds nothing, but its noise
// was drawn all the same, so the sequence does not depend on them.
void compressor::addMainNoise(int frames) {
    const double level = block.noiseLevel;
    for (int ch = 0; ch < block.channels; ++ch) {
        if (block.channelBypass[ch])
            continue;
        double* const wet = wetBuf[ch];
        const double* const noise = noiseBuf[2 + ch];
        for (int i = 0; i < frames; ++i)
            wet[i] += noise[i] * level;
    }
}

void compressor::processMainFilters(int frames, int channels) {
    const bool noise = block.noiseOn;
    if (noise && block.noisePre)
        addMainNoise(frames);

    if (block.splitMode != kSplitOff) {
        // The split band and the dry path wait for the FIR's 1024 samples of delay.
        constexpr int mask = kSplitDelaySize - 1;
        for (int ch = 0; ch < channels; ++ch) {
            std::copy_n(wetBuf[ch], frames, splitBuf[ch]);
            delayLine(splitBuf[ch], splitDelayRings[ch], frames, mask, kConvolverLength / 2, splitDelayPos);
            delayLine(mainBuf[ch], splitDelayRings[2 + ch], frames, mask, kConvolverLength / 2, splitDelayPos);
        }
        firConvolver->processBlock(wetBuf[0], channels > 1 ? wetBuf[1] : nullptr, frames);
        if (block.splitMode == kSplitBand)
            for (int ch = 0; ch < channels; ++ch) {
                double* const split = splitBuf[ch];
                const double* const wet = wetBuf[ch];
                for (int i = 0; i < frames; ++i)
                    split[i] -= wet[i];
            }
    } else {
        for (int ch = 0; ch < channels; ++ch) {
            // Without a split mode only Listen Split reads the band, which is then silent.
            if (block.listen == kListenSplit)
                std::fill_n(splitBuf[ch], frames, 0.0);
            if (block.channelBypass[ch])
                continue;
            mainLPF[ch].processDouble(wetBuf[ch], static_cast<uint32_t>(frames));
            mainHPF[ch].processDouble(wetBuf[ch], static_cast<uint32_t>(frames));
        }
    }

    if (noise && !block.noisePre)
        addMainNoise(frames);
}
