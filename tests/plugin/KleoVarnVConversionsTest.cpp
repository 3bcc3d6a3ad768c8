/*
 * Pins the numbers, codes and texts that the static conversions of KleoVarnVConversions produce
 * from a control position, nominally 0 to 1. Most tests are tables: a loop runs each row through a
 * conversion and compares the returned value, the optional display value, the fields written into
 * a ParamKleo and the text. Rows sit on breakpoints, on zone edges and outside the range, since a
 * wrong index or a missing clamp shows there first. Each row starts from its own outputs, often
 * prefilled with a value no conversion should give, so rows and tests depend on no order.
 */
#include "KleoVarnVConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using C = KleoVarnVConversions;

namespace
{
// Serves both as a hostile input and, in wantDisplay, as the mark for a curve without a display
// value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One point on one curve. The std::function has the two-output signature, so curves with a display
// pointer go in directly and the others are wrapped by noDisplay.
struct CurveCase
{
    const char* name;
    std::function<float(float, float*)> curve;
    float p;
    float want;
    float wantDisplay;  // NaN: the member has no display output
};

// Takes a plain function pointer, so a lambda passed as f must capture nothing; any further
// argument of the conversion has to be fixed inside that lambda.
float noDisplay(float (*f)(float), float p, float* display)
{
    if (display != nullptr)
        *display = kNaN;
    return f(p);
}
}  // namespace

// Breakpoints, the fixed ends (which are not always the table's last entries) and the two-sided
// tunings, each with its display result.
TEST(Conversions, CurvesAtBreakpointsAndEnds)
{
    auto lfo = [](float p, float* d) { return noDisplay(C::ParamToFreqLfo, p, d); };
    // The second argument of ParamToLevelOsc changes the scale: at the top the expected level is 2
    // with 0.0 and 6 with 0.5, hence two wrappers.
    auto level = [](float p, float* d) { return noDisplay([](float q) { return C::ParamToLevelOsc(q, 0.0f); }, p, d); };
    auto levelSoft = [](float p, float* d) { return noDisplay([](float q) { return C::ParamToLevelOsc(q, 0.5f); }, p, d); };
    auto gain = [](float p, float* d) { return noDisplay([](float q) { return C::ParamToGainModul(q, 0); }, p, d); };
    auto tune = [](float p, float* d) { return noDisplay(C::ParamToFineTune, p, d); };
    auto fine = [](float p, float* d) { return noDisplay(C::ParamToFineTuneOsc, p, d); };

    // Between breakpoints the value is linear: fine tune gives 0.9999 at 0.4 and 1 at 0.5, so 0.45
    // gives 0.99995. The matrix amount has 63 steps and no breakpoint at its centre, so 31/63 and
    // 32/63 fall on either side of zero. Positions outside the range return the end values, but a
    // display may go on: emphasis at 2.0 stays at 4 while its display reads 20.
    const CurveCase cases[] = {
        {"lfo 0", lfo, 0.0f, 0.0125f, kNaN},
        {"lfo 2/5", lfo, 0.4f, 1.0f, kNaN},
        {"lfo mid-step", lfo, 0.5f, 2.5f, kNaN},
        {"lfo top", lfo, 1.0f, 50.0f, kNaN},
        {"lfo below", lfo, -0.1f, 0.0125f, kNaN},
        {"level 3/5", level, 0.6f, 1.0f, kNaN},
        {"level top", level, 1.0f, 2.0f, kNaN},
        {"level soft 4/5", levelSoft, 0.8f, 3.0f, kNaN},
        {"level soft top", levelSoft, 1.5f, 6.0f, kNaN},
        {"level below", level, -1.0f, 0.0f, kNaN},
        {"cut-off centre", C::ParamToFreq, 0.5f, 1044.0f, 0.0f},
        {"cut-off 0", C::ParamToFreq, 0.0f, 20.0f, -5.0f},
        {"cut-off 0.9", C::ParamToFreq, 0.9f, 16704.0f, 4.0f},
        {"cut-off top", C::ParamToFreq, 1.0f, 20000.0f, 5.0f},
        {"cut-off below", C::ParamToFreq, -0.5f, 20.0f, -5.0f},
        {"sustain flat to 0.2", C::ParamToSustainLevel, 0.2f, 0.0f, 2.0f},
        {"sustain 0.1", C::ParamToSustainLevel, 0.1f, 0.0f, 1.0f},
        {"sustain 0.5", C::ParamToSustainLevel, 0.5f, 0.3921f, 5.0f},
        {"sustain top", C::ParamToSustainLevel, 1.0f, 1.0f, 10.0f},
        {"filter attack centre", C::ParamToMilliSecAttaqueVcf, 0.5f, 830.0f, 800.0f},
        {"filter attack 0", C::ParamToMilliSecAttaqueVcf, 0.0f, 0.52f, 0.0f},
        {"filter attack top", C::ParamToMilliSecAttaqueVcf, 1.0f, 25000.0f, 25000.0f},
        {"filter attack below", C::ParamToMilliSecAttaqueVcf, -0.01f, 0.52f, 0.0f},
        {"amp attack centre", C::ParamToMilliSecAttaqueVca, 0.5f, 272.0f, 800.0f},
        {"amp attack top shows more than it sends", C::ParamToMilliSecAttaqueVca, 1.0f, 18000.0f, 25000.0f},
        {"amp attack 0.95", C::ParamToMilliSecAttaqueVca, 0.95f, 10000.0f, 20000.0f},
        {"filter decay 0.25", C::ParamToMilliSecDecayVcf, 0.25f, 90.0f, 300.0f},
        {"filter decay top", C::ParamToMilliSecDecayVcf, 1.0f, 28000.0f, 25000.0f},
        {"filter decay below", C::ParamToMilliSecDecayVcf, -2.0f, 0.0f, 0.0f},
        {"amp decay 0.2", C::ParamToMilliSecDecayVca, 0.2f, 40.5f, 200.0f},
        {"amp decay top", C::ParamToMilliSecDecayVca, 1.0f, 28000.0f, 25000.0f},
        {"emphasis 0.4", C::ParamToResonnance, 0.4f, 1.0f, 4.0f},
        {"emphasis top", C::ParamToResonnance, 1.0f, 4.0f, 10.0f},
        {"emphasis display is 10p even beyond", C::ParamToResonnance, 2.0f, 4.0f, 20.0f},
        {"glide 0.7", C::ParamToMilliSecPort, 0.7f, 240.0f, 7.0f},
        {"glide top", C::ParamToMilliSecPort, 1.0f, 2000.0f, 10.0f},
        {"glide below", C::ParamToMilliSecPort, -1.0f, 0.0f, 0.0f},
        {"matrix amount 0", gain, 0.0f, -1.0f, kNaN},
        {"matrix amount 32/63", gain, 32.0f / 63.0f, 0.0005f, kNaN},
        {"matrix amount 31/63", gain, 31.0f / 63.0f, -0.0005f, kNaN},
        {"matrix amount 48/63", gain, 48.0f / 63.0f, 0.12f, kNaN},
        {"matrix amount top", gain, 1.0f, 1.0f, kNaN},
        {"matrix amount below", gain, -0.1f, -1.0f, kNaN},
        {"master tune centre", tune, 0.5f, 1.0f, kNaN},
        {"master tune 0", tune, 0.0f, 0.84896398f, kNaN},
        {"master tune 1", tune, 1.0f, 1.18920708f, kNaN},
        {"master tune 0.6", tune, 0.6f, 1.0293f, kNaN},
        {"master tune 0.3", tune, 0.3f, 0.9438743f, kNaN},
        {"master tune far above", tune, 7.0f, 1.18920708f, kNaN},
        {"fine tune centre", fine, 0.5f, 1.0f, kNaN},
        {"fine tune 0", fine, 0.0f, 0.9438743f, kNaN},
        {"fine tune 1", fine, 1.0f, 1.05946314f, kNaN},
        {"fine tune 0.9", fine, 0.9f, 1.02f, kNaN},
        {"fine tune 0.4", fine, 0.4f, 0.9999f, kNaN},
        {"fine tune 0.45, half a step", fine, 0.45f, 0.99995f, kNaN},
    };
    for (const CurveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No row expects this number, so a curve that fails to write its display value is caught
        // instead of passing on a leftover.
        float display = -12345.0f;
        EXPECT_FLOAT_EQ(c.curve(c.p, &display), c.want);
        // NaN equals nothing, itself included, so a row without a display value has to skip the
        // comparison.
        if (!std::isnan(c.wantDisplay))
        {
            EXPECT_FLOAT_EQ(display, c.wantDisplay);
        }
    }
    // The centre of both tunings is exactly 1, not merely close.
    EXPECT_EQ(C::ParamToFineTune(0.5f), 1.0f);
    EXPECT_EQ(C::ParamToFineTuneOsc(0.5f), 1.0f);
}

TEST(Conversions, InterpolationBetweenBreakpoints)
{
    // A quarter of the way from 830 ms to 1100 ms.
    EXPECT_NEAR(C::ParamToMilliSecAttaqueVcf(0.5125f), 830.0f + 0.25f * 270.0f, 0.05f);
    float display = 0.0f;
    // The display value is interpolated in its own table. The breakpoints here are 0.05 apart, so
    // 0.5125 lies a quarter of a step past 0.5: 897.5 ms is returned while 825 is shown.
    C::ParamToMilliSecAttaqueVcf(0.5125f, &display);
    EXPECT_NEAR(display, 800.0f + 0.25f * 100.0f, 0.01f);
    // Half way between the top two cut-off points.
    EXPECT_NEAR(C::ParamToFreq(0.95f), 18352.0f, 0.5f);
    // Just below the top: the last interval, not past the table.
    EXPECT_NEAR(C::ParamToGainModul(std::nextafter(1.0f, 0.0f)), 1.0f, 1e-4f);
    // The tolerance is wider than for the gain because neighbouring floats near 28000 are already
    // about 0.002 apart.
    EXPECT_NEAR(C::ParamToMilliSecDecayVca(std::nextafter(1.0f, 0.0f)), 28000.0f, 0.05f);
}

// Covers conversions made of joined formulas, with points at and beside the joints. The delay has
// no upper clamp: it rises by 3000 ms from 0.8 to 1, and the same slope carried on to 2.0 gives
// 20000 ms.
TEST(Conversions, PiecewiseFormulas)
{
    struct Case
    {
        const char* name;
        float (*f)(float);
        float p;
        float want;
    };
    const Case cases[] = {
        {"delay 0", C::ParamToMilliSecDelaiSte, 0.0f, 0.2f},
        {"delay 0.1", C::ParamToMilliSecDelaiSte, 0.1f, 100.0f},
        {"delay just below 0.1", C::ParamToMilliSecDelaiSte, 0.0999f, 99.9002f},
        {"delay 0.5", C::ParamToMilliSecDelaiSte, 0.5f, 500.0f},
        {"delay 0.8", C::ParamToMilliSecDelaiSte, 0.8f, 2000.0f},
        {"delay 1", C::ParamToMilliSecDelaiSte, 1.0f, 5000.0f},
        {"delay unclamped", C::ParamToMilliSecDelaiSte, 2.0f, 20000.0f},
        {"chorus 0.01", C::ParamToLowFreqChor, 0.01f, 0.1f},
        {"chorus 0.1", C::ParamToLowFreqChor, 0.1f, 0.2f},
        {"chorus 0.3", C::ParamToLowFreqChor, 0.3f, 1.0f},
        {"chorus 1", C::ParamToLowFreqChor, 1.0f, 5.0f},
        {"chorus 0", C::ParamToLowFreqChor, 0.0f, 1.0000000116860974e-07f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The tolerance is relative, 0.01 for a result of 5000, with a floor of 1e-6 that takes
        // over for expected values below 0.5.
        EXPECT_NEAR(c.f(c.p), c.want, std::max(1e-6f, std::abs(c.want) * 2e-6f));
    }
}

TEST(Conversions, TempoSyncZones)
{
    // One code for each of 17 equal zones. The codes are not evenly spaced: they step from -2
    // straight to 1 in the middle, so they can't be computed from the zone number.
    const float lfo[17] = {-8, -7, -6, -5, -4, -3, -2.5f, -2, 1, 1.5f, 2, 3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 17; ++k)
    {
        SCOPED_TRACE(k);
        const float start = static_cast<float>(k) / 17.0f;
        const float inside = (static_cast<float>(k) + 0.5f) / 17.0f;
        // The lower edge belongs to the zone it opens. Checking k/17 itself catches a product that
        // rounds to just under k and would drop into the zone before.
        EXPECT_EQ(C::ParamToSyncLfo(start), lfo[k]);
        EXPECT_EQ(C::ParamToSyncLfo(inside), lfo[k]);
        // The arpeggiator reads the same codes in reverse: zone 0 gives 8 and zone 16 gives -8.
        // Its clamped ends below are therefore swapped too.
        EXPECT_EQ(C::ParamToSyncArp(inside), lfo[16 - k]);
    }
    EXPECT_EQ(C::ParamToSyncLfo(8.0f / 17.0f), 1.0f);  // not -2
    EXPECT_EQ(C::ParamToSyncLfo(0.5f), 1.0f);
    EXPECT_EQ(C::ParamToSyncLfo(1.0f), 8.0f);
    EXPECT_EQ(C::ParamToSyncLfo(-3.0f), -8.0f);
    EXPECT_EQ(C::ParamToSyncArp(1.0f), -8.0f);
    EXPECT_EQ(C::ParamToSyncArp(-1.0f), 8.0f);
}

TEST(Conversions, LfoWaveformAndRangeChoices)
{
    struct WaveCase
    {
        float p;
        long code;
        const char* text;
    };
    // Seven equal zones whose codes do not follow their order: position 1/7 opens zone 1 and gives
    // 67, while 0.5 falls in zone 3 (0.5 * 7 = 3.5) and gives 65. 0.8471429 lies just under 6/7
    // and must still be zone 5.
    const WaveCase waves[] = {{0.0f, 64, "sine"},          {1.0f / 7.0f, 67, "saw down"}, {0.3f, 66, "saw up"},
                              {0.5f, 65, "square"},        {0.6f, 69, "noise"},       {0.8471429f, 70, "randS&H"},
                              {6.0f / 7.0f, 68, "triangle"}, {-1.0f, 64, "sine"},     {5.0f, 68, "triangle"}};
    for (const WaveCase& c : waves)
    {
        SCOPED_TRACE(c.text);
        ParamKleo p;
        // The conversions get a bare pointer and no length, so a caller's buffer must have
        // kChoiceTextSize characters.
        char text[C::kChoiceTextSize];
        C::ParamToWaveLfo(c.p, &p, text);
        EXPECT_EQ(p.shape, c.code);
        EXPECT_STREQ(text, c.text);
    }

    struct RangeCase
    {
        const char* name;
        bool osc3;
        float p, c;
        long range, coarse, option;
        const char* text;
    };
    // Oscillator 1 has six zones, one per range. Oscillator 3 has seven: the first two share range
    // 0 and differ only in option, so 0.3 is zone 2 but range 1. Coarse tuning is centred on 0.5
    // and rounded: 0.53 gives 24 * 0.03 = 0.72, hence 1. In the two low zones of oscillator 3 it
    // spans 48 semitones each way instead of 12. A NaN coarse position ends at the bottom, -12.
    const RangeCase ranges[] = {
        {"osc1 centre", false, 0.5f, 0.5f, 3, 0, 0, "8'"},
        {"low", false, 0.0f, 0.5f, 0, 0, 0, "Low"},
        {"32'", false, 0.2f, 0.5f, 1, 0, 0, "32'"},
        {"2'", false, 1.0f, 0.5f, 5, 0, 0, "2'"},
        {"coarse 0 is -12", false, 0.5f, 0.0f, 3, -12, 0, "8'"},
        {"coarse 1 is +12", false, 0.5f, 1.0f, 3, 12, 0, "8'"},
        {"coarse 0.52 rounds to 0", false, 0.5f, 0.52f, 3, 0, 0, "8'"},
        {"coarse 0.53 rounds to 1", false, 0.5f, 0.53f, 3, 1, 0, "8'"},
        {"coarse 0.47 rounds to -1", false, 0.5f, 0.47f, 3, -1, 0, "8'"},
        {"coarse beyond the control stays at +12", false, 0.5f, 40.0f, 3, 12, 0, "8'"},
        {"coarse NaN", false, 0.5f, kNaN, 3, -12, 0, "8'"},
        {"osc3 low mono", true, 0.0f, 0.0f, 0, -48, 1, "LowMono"},
        {"osc3 low, four octaves", true, 0.2f, 1.0f, 0, 48, 0, "Low"},
        {"osc3 32'", true, 0.3f, 1.0f, 1, 12, 0, "32'"},
        {"osc3 8'", true, 0.6f, 0.5f, 3, 0, 0, "8'"},
        {"osc3 2'", true, 1.0f, 0.0f, 5, -12, 0, "2'"},
        {"osc3 low beyond", true, 0.0f, -9.0f, 0, -48, 1, "LowMono"},
    };
    for (const RangeCase& c : ranges)
    {
        SCOPED_TRACE(c.name);
        ParamKleo p;
        // Both functions must write option, even where the result is 0; a 9 left behind would fail
        // the row.
        p.option = 9;
        char text[C::kChoiceTextSize];
        if (c.osc3)
            C::ParamToRangeOsc3(c.p, c.c, &p, text);
        else
            C::ParamToRangeOsc(c.p, c.c, &p, text);
        EXPECT_EQ(p.range, c.range);
        EXPECT_EQ(p.coarse, c.coarse);
        EXPECT_EQ(p.option, c.option);
        EXPECT_STREQ(text, c.text);
    }

    char text[C::kChoiceTextSize];
    // The last argument decides whether the low position widens the span: false gives -48 as for
    // oscillator 3, true keeps -12.
    C::ParamToValueAccordOsc(0.1f, 0.0f, text, false);
    EXPECT_STREQ(text, "-48 semi-tone");
    C::ParamToValueAccordOsc(0.1f, 0.0f, text, true);
    EXPECT_STREQ(text, "-12 semi-tone");
    C::ParamToValueAccordOsc(0.5f, 0.75f, text, false);
    EXPECT_STREQ(text, "6 semi-tone");
}

TEST(Conversions, OscillatorWaveformsAndWidthResets)
{
    // width is the value going in and wantWidth the one coming out. previous is the earlier
    // waveform position, which matters together with changed.
    struct Case
    {
        const char* name;
        bool osc3;
        float p;
        float width;
        bool changed;
        float previous;
        long saw, pulse, triangle, flag;  // flag: triShape, or option for oscillator 3
        float wantWidth;
        const char* wave;
        const char* widthText;
    };
    // The width is reset only if changed is set and the position has entered another of the six
    // zones. From 0.45 to 0.55 the zone goes from 2 to 3, so 0.5 becomes 0.48; from 0.95 to 0.9 it
    // stays 5, so 0.33 is kept. The sawtooth shapes ignore this rule and force a fixed width, 0.5
    // or, for oscillator 3, 0.
    const Case cases[] = {
        {"sawtooth to square resets to 0.48", false, 0.55f, 0.5f, true, 0.45f, 0, 1, 0, 0, 0.48f, "square", "0.48 "},
        {"into wide rectangular", false, 0.7f, 0.48f, true, 0.55f, 0, 1, 0, 0, 0.29f, "wide rectangular", "0.29 "},
        {"into narrow rectangular", false, 0.9f, 0.29f, true, 0.7f, 0, 1, 0, 0, 0.17f, "narrow rectangular", "0.17 "},
        {"same zone keeps the user's width", false, 0.9f, 0.33f, true, 0.95f, 0, 1, 0, 0, 0.33f, "narrow rectangular", "0.33 "},
        {"no change flag keeps the width", false, 0.55f, 0.77f, false, 0.0f, 0, 1, 0, 0, 0.77f, "square", "0.77 "},
        {"triangle", false, 0.1f, 0.3f, true, 0.5f, 0, 0, 1, 0, 0.48f, "triangular", "0.48 "},
        {"saw-triangle", false, 0.2f, 0.3f, true, 0.25f, 0, 0, 1, 1, 0.3f, "saw-triangular", "0.30 "},
        {"sawtooth always 0.5", false, 0.4f, 0.3f, false, 0.4f, 1, 0, 0, 0, 0.5f, "sawtooth", "0.0"},
        {"osc3 inverted saw", true, 0.2f, 0.3f, false, 0.2f, 1, 0, 0, 1, 0.0f, "inverted saw", "0.0"},
        {"osc3 sawtooth", true, 0.4f, 0.3f, true, 0.2f, 1, 0, 0, 0, 0.0f, "sawtooth", "0.0"},
        {"osc3 square", true, 0.6f, 0.0f, true, 0.4f, 0, 1, 0, 0, 0.48f, "square", "0.48 "},
        {"osc3 triangle", true, 0.0f, 0.6f, false, 0.0f, 0, 0, 1, 0, 0.6f, "triangular", "0.60 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamKleo p;
        // The flags are 0 or 1, so 7 tells a written field from an untouched one; the checks below
        // need both answers.
        p.triShape = 7;
        p.option = 7;
        float width = c.width;
        char wave[C::kChoiceTextSize];
        char widthText[C::kChoiceTextSize];
        // The oscillator 3 version takes one more leading argument, held at 0.5 here; the waveform
        // position comes second.
        if (c.osc3)
            C::ParamToWaveOsc3(0.5f, c.p, &width, &p, wave, widthText, c.changed, c.previous);
        else
            C::ParamToWaveOsc(c.p, &width, &p, wave, widthText, c.changed, c.previous);
        EXPECT_EQ(p.saw, c.saw);
        EXPECT_EQ(p.pulse, c.pulse);
        EXPECT_EQ(p.triangle, c.triangle);
        EXPECT_EQ(c.osc3 ? p.option : p.triShape, c.flag);
        EXPECT_EQ(c.osc3 ? p.triShape : p.option, 7);  // the other oscillator family's field
        // The resulting width goes to two places, the caller's variable and the ParamKleo, and
        // they must agree.
        EXPECT_FLOAT_EQ(width, c.wantWidth);
        EXPECT_FLOAT_EQ(p.width, c.wantWidth);
        EXPECT_STREQ(wave, c.wave);
        EXPECT_STREQ(widthText, c.widthText);
    }
}

TEST(Conversions, NonFiniteValuesStayInsideEveryTable)
{
    // NaN fails every ordinary comparison, so it can slip through a clamp, and converting NaN, an
    // infinity or 1e30 to an integer index is undefined in C++. The clamp has to come before the
    // conversion.
    for (float bad : {kNaN, kInf, -kInf, 1e30f, -1e30f})
    {
        SCOPED_TRACE(bad);
        float display = 0.0f;
        // The whole list is evaluated before the first check. The delay conversion is left out, as
        // it follows its input beyond 1.
        for (float v : {C::ParamToFreqLfo(bad), C::ParamToLevelOsc(bad, bad), C::ParamToFreq(bad, &display),
                        C::ParamToSustainLevel(bad, &display), C::ParamToMilliSecAttaqueVcf(bad, &display),
                        C::ParamToMilliSecAttaqueVca(bad, &display), C::ParamToMilliSecDecayVcf(bad, &display),
                        C::ParamToMilliSecDecayVca(bad, &display), C::ParamToMilliSecPort(bad, &display),
                        C::ParamToFineTune(bad), C::ParamToFineTuneOsc(bad), C::ParamToGainModul(bad, 0),
                        C::ParamToSyncLfo(bad), C::ParamToSyncArp(bad)})
            EXPECT_TRUE(std::isfinite(v));
        ParamKleo p;
        char text[C::kChoiceTextSize];
        float width = bad;
        C::ParamToWaveLfo(bad, &p, text);
        EXPECT_GE(p.shape, 64);
        EXPECT_LE(p.shape, 70);
        C::ParamToRangeOsc3(bad, bad, &p, text);
        EXPECT_LE(std::abs(p.coarse), 48);
        C::ParamToRangeOsc(bad, bad, &p, text);
        EXPECT_LE(std::abs(p.coarse), 12);
        // Here the bad value is position, width and previous position at once. These last two
        // calls have no expected result; they only have to return.
        C::ParamToWaveOsc(bad, &width, &p, text, text, true, bad);
        C::ParamToValueAccordOsc(bad, bad, text, false);
    }
    // With six zones the index runs from 0 to 5. NaN goes to the last zone, unlike the coarse
    // tuning above, where it goes to the low end.
    EXPECT_EQ(C::Zone(kNaN, 6), 5);
    EXPECT_EQ(C::Zone(-1.0f, 6), 0);
}
