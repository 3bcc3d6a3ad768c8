#pragma once

#include "ParamKleo.h"

#include <cstddef>

// The plug-in's curves from a normalised parameter value p (0..1) to engine units: milliseconds,
// hertz, frequency ratios, levels, tempo ratios, and choices with their engine codes. Parameter
// application sends the first result to the engine; the display texts use the same curves and
// the second (display) result where there is one.
//
// Three kinds: linear interpolation in a table of breakpoints spread evenly over 0..1 (with
// fixed values at p >= 1 and p < 0, which are not always the table's end entries), piecewise
// linear formulas, and choices that split 0..1 into equal zones. All arithmetic is in float.
//
// Safety: a NaN never reaches an integer conversion. Table members treat NaN as p < 0; choice
// members put NaN in their last zone. Callers that know the parameter replace a non-finite value
// by the parameter's default before calling (see KleoVarnVParameters).
//
// Choice members write a constant text; text buffers must hold kChoiceTextSize bytes and may be
// null.
class KleoVarnVConversions
{
public:
    static constexpr std::size_t kChoiceTextSize = 32;

    static float ParamToFreqLfo(float p);
    // switchValue is the soft-clipping parameter: 0.5 or more selects the soft-clipping table.
    static float ParamToLevelOsc(float p, float switchValue);
    static float ParamToFreq(float p, float* display = nullptr);
    static float ParamToSustainLevel(float p, float* display = nullptr);
    static float ParamToMilliSecAttaqueVcf(float p, float* display = nullptr);
    static float ParamToMilliSecAttaqueVca(float p, float* display = nullptr);
    static float ParamToMilliSecDecayVcf(float p, float* display = nullptr);
    static float ParamToMilliSecDecayVca(float p, float* display = nullptr);
    static float ParamToResonnance(float p, float* display = nullptr);
    static float ParamToMilliSecPort(float p, float* display = nullptr);
    static float ParamToFineTune(float p);
    static float ParamToFineTuneOsc(float p);
    static float ParamToMilliSecDelaiSte(float p);
    static float ParamToLowFreqChor(float p);
    static float ParamToGainModul(float p, long unused = 0);
    static float ParamToSyncLfo(float p);
    static float ParamToSyncArp(float p);

    // Writes `shape` (an LFO waveform code 64..70) and the text.
    static void ParamToWaveLfo(float p, ParamKleo* record, char* text);
    // Oscillators 1 and 2: `range`, `coarse` (from the coarse value c) and `option` = 0.
    static void ParamToRangeOsc(float p, float c, ParamKleo* record, char* text);
    // Oscillator 3: the same with seven zones; the lowest ("LowMono") sets `option` = 1 and
    // both low zones transpose over four octaves.
    static void ParamToRangeOsc3(float p, float c, ParamKleo* record, char* text);
    // Oscillators 1 and 2: `saw`, `pulse`, `triangle`, `triShape` and `width`. width points at
    // the oscillator's width value, which entering a new zone resets (only when changed is set
    // and previous lay in another zone) and the sawtooth zone always sets to 0.5.
    static void ParamToWaveOsc(float p, float* width, ParamKleo* record, char* waveText, char* widthText,
                               bool changed, float previous);
    // Oscillator 3: as ParamToWaveOsc, with an inverted sawtooth (`option` = 1) in place of the
    // saw-triangle and a width of 0 in both sawtooth zones. range is not used.
    static void ParamToWaveOsc3(float range, float p, float* width, ParamKleo* record, char* waveText,
                                char* widthText, bool changed, float previous);
    // "%d semi-tone" for the coarse value c (four octaves for oscillator 3 in its low zones).
    static void ParamToValueAccordOsc(float p, float c, char* text, bool oscillator2);

    // The zone of p among count equal zones of 0..1 (p < 1/count is zone 0, p >= (count-1)/count
    // the last; NaN the last).
    static int Zone(float p, int count);
    // nearest(scale * c - offset), halves away from zero, limited to -offset..+offset.
    static long NearestSemitone(float c, float scale, float offset);
};
