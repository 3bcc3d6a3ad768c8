/*
 * Turns normalised knob positions into the numbers and codes the engine takes. Most curves name a
 * breakpoint table and its end values in a Curve, and evaluate settles out-of-range and NaN input
 * before interpolate indexes the table. The fine tunings read a pair of tables outwards from the
 * centre, two curves are piecewise linear formulas, and the choices index constant tables through
 * Zone. Functions that fill a ParamKleo or a text skip whichever pointer is null. Nothing here
 * keeps state between calls.
 */
#include "KleoVarnVConversions.h"

#include <cstdio>

namespace
{
// Breakpoint tables: steps + 1 entries spread evenly over 0..1.
constexpr float kLfoRate[] = {0.0125f, 0.25f, 1.0f, 4.0f, 25.0f, 50.0f};
// The first four breakpoints match those of kLevelSoftClip, so the switch changes nothing up to p
// = 0.6; above it this table ends at 2 and the other at 6.
constexpr float kLevel[] = {0.0f, 0.45f, 0.85f, 1.0f, 1.5f, 2.0f};
constexpr float kLevelSoftClip[] = {0.0f, 0.45f, 0.85f, 1.0f, 3.0f, 6.0f};
constexpr float kCutOff[] = {20, 64, 128, 256, 512, 1044, 2088, 4176, 8352, 16704, 20000};
constexpr float kCutOffDisplay[] = {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};
constexpr float kSustainPercent[] = {0, 0, 0, 10.78f, 24.43f, 39.21f, 54.34f, 72.43f, 93.04f, 98, 100};
constexpr float kTenSteps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr float kAttackVcf[] = {0.52f, 2, 5, 8, 10, 40, 65, 150, 230, 500, 830,
                                1100, 1500, 2500, 3500, 5000, 7300, 9000, 12000, 18000, 25000};
constexpr float kAttackVca[] = {0.52f, 0.7f, 1.1f, 2.9f, 5.4f, 12, 20, 50, 96, 150, 272,
                                400, 688, 1076, 1600, 2263, 3340, 5000, 8000, 10000, 18000};
constexpr float kDecayVcf[] = {0, 5, 10, 20, 50, 90, 130, 350, 600, 1200, 2100,
                               2600, 3600, 6500, 8500, 12500, 16500, 18000, 21000, 25000, 28000};
constexpr float kDecayVca[] = {0, 5, 10, 16, 40.5f, 90, 135, 250, 400, 900, 1200,
                               1800, 2500, 4600, 6668, 9162, 13100, 15000, 18000, 21000, 28000};
constexpr float kEnvelopeDisplay[] = {0, 5, 10, 100, 200, 300, 400, 500, 600, 700, 800,
                                      900, 1000, 2500, 5000, 7500, 10000, 12500, 15000, 20000, 25000};
constexpr float kEmphasis[] = {0, 0.1f, 0.2f, 0.5f, 1, 1.3f, 2, 3.2f, 3.9f, 3.95f, 4};
constexpr float kGlide[] = {0, 1.3f, 8, 16, 24, 40, 120, 240, 450, 750, 2000};
// The tuning tables run outwards from the centre: entry 0 is ratio 1 at p = 0.5 and entry 5 the
// far end, on the down and the up side alike.
constexpr float kTuneDown[] = {1, 0.97153193f, 0.9438743f, 0.92f, 0.89089f, 0.84896398f};
constexpr float kTuneUp[] = {1, 1.0293f, 1.05146313f, 1.10246205f, 1.12246203f, 1.18920708f};
constexpr float kFineDown[] = {1, 0.9999f, 0.999f, 0.99f, 0.98f, 0.9438743f};
constexpr float kFineUp[] = {1, 1.0001f, 1.001f, 1.01f, 1.02f, 1.05946314f};

// The matrix amount: 64 steps, antisymmetric, finer near 0 (there is no 0.10 or 0.11 step).
constexpr float kGainUpper[32] = {0.0005f, 0.002f, 0.004f, 0.006f, 0.008f, 0.01f, 0.0125f, 0.015f,
                                  0.02f,   0.03f,  0.04f,  0.05f,  0.06f,  0.07f, 0.08f,   0.09f,
                                  0.12f,   0.13f,  0.14f,  0.15f,  0.16f,  0.17f, 0.18f,   0.19f,
                                  0.2f,    0.3f,   0.4f,   0.5f,   0.6f,   0.7f,  0.8f,    1.0f};
struct GainTable
{
    float entries[64];
    constexpr GainTable() : entries{}
    {
        // Mirrors the upper half: entries 31 and 32 become -0.0005 and 0.0005, entries 0 and 63
        // become -1 and 1. At p = 0.5 the index is 31.5, halfway between the two middle entries,
        // so the amount comes out as 0.
        for (int i = 0; i < 32; ++i)
        {
            entries[32 + i] = kGainUpper[i];
            entries[31 - i] = -kGainUpper[i];
        }
    }
};
constexpr GainTable kGain;

constexpr float kSyncLfo[17] = {-8, -7, -6, -5, -4, -3, -2.5f, -2, 1, 1.5f, 2, 3, 4, 5, 6, 7, 8};

template <std::size_t N>
constexpr int stepsOf(const float (&)[N])
{
    return static_cast<int>(N) - 1;
}

// Linear interpolation between evenly spaced breakpoints; the display table, when given, is
// read with the same index and fraction.
float interpolate(const float* table, int steps, float p, const float* displayTable, float* display)
{
    // Needs p from 0 up to but not including 1, and no NaN, since converting a NaN or a huge float
    // to int is undefined. With kLevel and p = 0.3, x is 1.5, so i = 1, f = 0.5 and the result is
    // 0.65.
    const float x = p * static_cast<float>(steps);
    int i = static_cast<int>(x);
    if (i > steps - 1)  // rounding of p just below 1
        i = steps - 1;
    const float f = x - static_cast<float>(i);
    if (display != nullptr && displayTable != nullptr)
        *display = (1.0f - f) * displayTable[i] + f * displayTable[i + 1];
    return (1.0f - f) * table[i] + f * table[i + 1];
}

// One curve with its answers outside the table. Without a displayTable, evaluate writes the
// display value only at the ends, so a curve that shows something else must write it itself, as
// ParamToResonnance does.
struct Curve
{
    const float* table;
    int steps;
    float high;  // at p >= 1
    float low;   // at p < 0
    const float* displayTable;
    float displayHigh;
    float displayLow;
};

float evaluate(const Curve& c, float p, float* display)
{
    if (p >= 1.0f)
    {
        if (display != nullptr)
            *display = c.displayHigh;
        return c.high;
    }
    if (!(p >= 0.0f))  // p < 0, and NaN
    {
        if (display != nullptr)
            *display = c.displayLow;
        return c.low;
    }
    return interpolate(c.table, c.steps, p, c.displayTable, display);
}

// Reads a curve that has its own table on each side of the centre. q is the distance from 0.5,
// doubled: p = 0.6 gives q = 0.2, which over 5 steps is entry 1 of the up table, and p = 0.4 gives
// entry 1 of the down table. Positions outside 0..1 push q past 1 and take the last entry.
float twoSided(float p, const float* down, const float* up, int steps)
{
    const float half = 0.5f;
    const float* table;
    float q;
    if (p < half)
    {
        q = (half - p) + (half - p);
        table = down;
    }
    else
    {
        q = (p - half) + (p - half);
        table = up;
    }
    if (q >= 1.0f)
        return table[steps];
    // Only a NaN gets here, as q is otherwise 0 or more; it leaves the pitch unchanged.
    if (!(q >= 0.0f))
        return 1.0f;
    return interpolate(table, steps, q, nullptr, nullptr);
}

void writeText(char* text, const char* value)
{
    if (text != nullptr)
        std::snprintf(text, KleoVarnVConversions::kChoiceTextSize, "%s", value);
}
}  // namespace

// Compares instead of multiplying and truncating, so no float becomes an integer and, for a count
// of 1 or more, the result is a valid index whatever p is. Example: p = 0.34 of 3 zones fails 1/3,
// passes 2/3 and gives zone 1.
int KleoVarnVConversions::Zone(float p, int count)
{
    const float n = static_cast<float>(count);
    for (int k = 1; k < count; ++k)
        if (p < static_cast<float>(k) / n)
            return k - 1;
    return count - 1;
}

long KleoVarnVConversions::NearestSemitone(float c, float scale, float offset)
{
    // The coarse control spans 0..1; outside it the offset would leave the engine's
    // transposition table, so the value is held at its ends (and NaN at the bottom).
    if (!(c >= 0.0f))
        c = 0.0f;
    else if (c > 1.0f)
        c = 1.0f;
    const float v = scale * c - offset;
    // Truncation goes towards zero, so the half is added above the centre and subtracted below it.
    // This relies on scale being twice offset, as the calls here pass it: with 24 and 12, c = 0.7
    // gives 4.8 and then 5, c = 0.3 gives -4.8 and then -5.
    long s = c >= 0.5f ? static_cast<long>(v + 0.5f) : static_cast<long>(v - 0.5f);
    const long limit = static_cast<long>(offset);
    if (s > limit)
        s = limit;
    else if (s < -limit)
        s = -limit;
    return s;
}

float KleoVarnVConversions::ParamToFreqLfo(float p)
{
    return evaluate({kLfoRate, stepsOf(kLfoRate), 50.0f, 0.0125f, nullptr, 0, 0}, p, nullptr);
}

float KleoVarnVConversions::ParamToLevelOsc(float p, float switchValue)
{
    const bool soft = switchValue >= 0.5f;
    const float* table = soft ? kLevelSoftClip : kLevel;
    // table is a pointer here, so stepsOf cannot count it; the 5 holds for both tables and must
    // follow any change to their length.
    return evaluate({table, 5, table[5], 0.0f, nullptr, 0, 0}, p, nullptr);
}

float KleoVarnVConversions::ParamToFreq(float p, float* display)
{
    return evaluate({kCutOff, stepsOf(kCutOff), 20000.0f, 20.0f, kCutOffDisplay, 5.0f, -5.0f}, p, display);
}

float KleoVarnVConversions::ParamToSustainLevel(float p, float* display)
{
    // The table is in percent; the engine wants a level 0..1.
    const float percent =
        evaluate({kSustainPercent, stepsOf(kSustainPercent), 100.0f, 0.0f, kTenSteps, 10.0f, 0.0f}, p, display);
    return percent * 0.01f;
}

// The time sent and the time shown come from different tables: at p = 0.5 the engine gets 830 ms
// while the display reads 800.
float KleoVarnVConversions::ParamToMilliSecAttaqueVcf(float p, float* display)
{
    return evaluate({kAttackVcf, stepsOf(kAttackVcf), 25000.0f, 0.52f, kEnvelopeDisplay, 25000.0f, 0.0f}, p,
                    display);
}

float KleoVarnVConversions::ParamToMilliSecAttaqueVca(float p, float* display)
{
    return evaluate({kAttackVca, stepsOf(kAttackVca), 18000.0f, 0.52f, kEnvelopeDisplay, 25000.0f, 0.0f}, p,
                    display);
}

float KleoVarnVConversions::ParamToMilliSecDecayVcf(float p, float* display)
{
    return evaluate({kDecayVcf, stepsOf(kDecayVcf), 28000.0f, 0.0f, kEnvelopeDisplay, 25000.0f, 0.0f}, p, display);
}

float KleoVarnVConversions::ParamToMilliSecDecayVca(float p, float* display)
{
    return evaluate({kDecayVca, stepsOf(kDecayVca), 28000.0f, 0.0f, kEnvelopeDisplay, 25000.0f, 0.0f}, p, display);
}

float KleoVarnVConversions::ParamToResonnance(float p, float* display)
{
    if (display != nullptr)
        *display = 10.0f * p;
    return evaluate({kEmphasis, stepsOf(kEmphasis), 4.0f, 0.0f, nullptr, 0, 0}, p, nullptr);
}

float KleoVarnVConversions::ParamToMilliSecPort(float p, float* display)
{
    return evaluate({kGlide, stepsOf(kGlide), 2000.0f, 0.0f, kTenSteps, 10.0f, 0.0f}, p, display);
}

float KleoVarnVConversions::ParamToFineTune(float p)
{
    return twoSided(p, kTuneDown, kTuneUp, 5);
}

float KleoVarnVConversions::ParamToFineTuneOsc(float p)
{
    return twoSided(p, kFineDown, kFineUp, 5);
}

// Never reaches 0 ms within the range: p = 0 gives 0.2 ms, and p = 1 gives 5000. Nothing is
// clamped, so p must already lie in 0..1.
float KleoVarnVConversions::ParamToMilliSecDelaiSte(float p)
{
    // Segments meet at 100, 500 and 2000 ms: fine steps for short echoes, long ones at the top.
    if (p < 0.1f)
        return p * 998.0f + 0.2f;
    if (p < 0.5f)
        return p * 1000.0f;
    if (p < 0.8f)
        return p * 5000.0f - 2000.0f;
    return p * 15000.0009765625f - 10000.0009765625f;
}

float KleoVarnVConversions::ParamToLowFreqChor(float p)
{
    // Segments meet at 0.1, 0.2 and 1.0 Hz; 5 Hz at the top.
    if (p < 0.01f)
        return p * 9.999990463256836f + 1.0000000116860974e-07f;
    if (p < 0.1f)
        return p * 1.111111044883728f + 0.08888889104127884f;
    if (p < 0.3f)
        return p * 3.999999761581421f - 0.19999997317790985f;
    return p * 5.714285850524902f - 0.7142858505249023f;
}

float KleoVarnVConversions::ParamToGainModul(float p, long)
{
    return evaluate({kGain.entries, 63, 1.0f, -1.0f, nullptr, 0, 0}, p, nullptr);
}

float KleoVarnVConversions::ParamToSyncLfo(float p)
{
    return kSyncLfo[Zone(p, 17)];
}

float KleoVarnVConversions::ParamToSyncArp(float p)
{
    // Reads the factors from the far end. applyArpeggiator already passes 1 - speed, and this
    // second reversal brings the highest speed to factor 8.
    return kSyncLfo[16 - Zone(p, 17)];
}

void KleoVarnVConversions::ParamToWaveLfo(float p, ParamKleo* record, char* text)
{
    struct Choice
    {
        long code;
        const char* text;
    };
    // The codes do not follow the zone order, so code and text stay paired in one entry; a NaN
    // falls to the last, the triangle.
    static constexpr Choice kChoices[7] = {{64, "sine"},  {67, "saw down"}, {66, "saw up"},  {65, "square"},
                                           {69, "noise"}, {70, "randS&H"},  {68, "triangle"}};
    const Choice& c = kChoices[Zone(p, 7)];
    if (record != nullptr)
        record->shape = c.code;
    writeText(text, c.text);
}

void KleoVarnVConversions::ParamToRangeOsc(float p, float c, ParamKleo* record, char* text)
{
    static constexpr const char* kTexts[6] = {"Low", "32'", "16'", "8'", "4'", "2'"};
    const int zone = Zone(p, 6);
    if (record != nullptr)
    {
        record->range = zone;
        record->coarse = NearestSemitone(c, 24.0f, 12.0f);
        record->option = 0;
    }
    writeText(text, kTexts[zone]);
}

void KleoVarnVConversions::ParamToRangeOsc3(float p, float c, ParamKleo* record, char* text)
{
    static constexpr const char* kTexts[7] = {"LowMono", "Low", "32'", "16'", "8'", "4'", "2'"};
    const int zone = Zone(p, 7);
    if (record != nullptr)
    {
        record->range = zone < 2 ? 0 : zone - 1;
        record->coarse = zone < 2 ? NearestSemitone(c, 96.0f, 48.0f) : NearestSemitone(c, 24.0f, 12.0f);
        record->option = zone == 0 ? 1 : 0;
    }
    writeText(text, kTexts[zone]);
}

namespace
{
struct WaveZone
{
    int saw, pulse, triangle, flag;  // flag: triShape (oscillators 1, 2) or option (oscillator 3)
    float width;
    bool fixedWidth;  // the width is always set and not shown
    const char* text;
};

constexpr WaveZone kWaveZones[6] = {
    {0, 0, 1, 0, 0.48f, false, "triangular"}, {0, 0, 1, 1, 0.48f, false, "saw-triangular"},
    {1, 0, 0, 0, 0.5f, true, "sawtooth"},     {0, 1, 0, 0, 0.48f, false, "square"},
    {0, 1, 0, 0, 0.29f, false, "wide rectangular"}, {0, 1, 0, 0, 0.17f, false, "narrow rectangular"},
};

constexpr WaveZone kWaveZones3[6] = {
    {0, 0, 1, 0, 0.48f, false, "triangular"}, {1, 0, 0, 1, 0.0f, true, "inverted saw"},
    {1, 0, 0, 0, 0.0f, true, "sawtooth"},     {0, 1, 0, 0, 0.48f, false, "square"},
    {0, 1, 0, 0, 0.29f, false, "wide rectangular"}, {0, 1, 0, 0, 0.17f, false, "narrow rectangular"},
};

// Returns the width to send; stores a reset width through `width`.
float applyWaveZone(const WaveZone& z, int zone, float* width, char* widthText, bool changed, float previous)
{
    float w = width != nullptr ? *width : z.width;
    // The user's width survives movement inside a zone. With changed set, going from 0.1 (zone 0)
    // to 0.5 (zone 3) puts it back to 0.48; with changed clear, only a fixed zone overrides it.
    if (z.fixedWidth || (changed && KleoVarnVConversions::Zone(previous, 6) != zone))
    {
        w = z.width;
        if (width != nullptr)
            *width = w;
    }
    if (!z.fixedWidth && widthText != nullptr)
        std::snprintf(widthText, KleoVarnVConversions::kChoiceTextSize, "%.2f ", static_cast<double>(w));
    return w;
}
}  // namespace

void KleoVarnVConversions::ParamToWaveOsc(float p, float* width, ParamKleo* record, char* waveText, char* widthText,
                                          bool changed, float previous)
{
    // Written first because applyWaveZone leaves the text alone in a zone with a fixed width.
    writeText(widthText, "0.0");
    const int zone = Zone(p, 6);
    const WaveZone& z = kWaveZones[zone];
    const float w = applyWaveZone(z, zone, width, widthText, changed, previous);
    if (record != nullptr)
    {
        record->triShape = z.flag;
        record->saw = z.saw;
        record->pulse = z.pulse;
        record->triangle = z.triangle;
        record->width = w;
    }
    writeText(waveText, z.text);
}

void KleoVarnVConversions::ParamToWaveOsc3(float, float p, float* width, ParamKleo* record, char* waveText,
                                           char* widthText, bool changed, float previous)
{
    writeText(widthText, "0.0");
    const int zone = Zone(p, 6);
    const WaveZone& z = kWaveZones3[zone];
    const float w = applyWaveZone(z, zone, width, widthText, changed, previous);
    if (record != nullptr)
    {
        record->saw = z.saw;
        record->pulse = z.pulse;
        record->triangle = z.triangle;
        // ParamToRangeOsc3 writes option too, so a caller using one record for both must send the
        // range command before this overwrites it.
        record->option = z.flag;
        record->width = w;
    }
    writeText(waveText, z.text);
}

void KleoVarnVConversions::ParamToValueAccordOsc(float p, float c, char* text, bool oscillator2)
{
    // 2/7 is where zones 0 and 1 of ParamToRangeOsc3 end, so the text counts the same semitones as
    // the command; a NaN p means two octaves in both.
    const bool fourOctaves = !oscillator2 && p < 2.0f / 7.0f;
    const long s = fourOctaves ? NearestSemitone(c, 96.0f, 48.0f) : NearestSemitone(c, 24.0f, 12.0f);
    if (text != nullptr)
        std::snprintf(text, kChoiceTextSize, "%ld semi-tone", s);
}
