/*
 * Checks the texts the plug-in shows for its parameters, by storing values straight into the
 * record and asking ParamToValue for the result. One table pins exact strings, including those
 * that depend on a second stored value such as a sync switch or a waveform. Two more tests cover
 * what a table cannot: asking for a text leaves the record byte for byte as it was, and NaN,
 * infinite or extreme floats in the record still give a terminated text of bounded length.
 */
#include "KleoVarnVParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A value that influences the text comes before the one shown: {116, 1.0} then {9, 0.5} reads the
// delay with sync already on. The text is a bare pointer, so a computed expectation must live in a
// named string that outlasts the table.
struct Case
{
    const char* name;
    std::vector<std::pair<int, float>> values;  // stored in order; the last id is shown
    const char* text;
};

void store(KleoVarnVParameters& params, int id, float value)
{
    params.getParamManager().setParameter(id, value, &params.getRecord());
}

// 20 log10 of the level, so 2.0 gives 6.02 dB. The level must be above 0, where the logarithm is
// finite; the table writes the text for 0 and below as a literal.
std::string dB(float level)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.2f dB", 20.0 * std::log10(static_cast<double>(level)));
    return t;
}
}  // namespace

TEST(DisplayTexts, OneTableOfIdsValuesAndTexts)
{
    const std::string topLevel = dB(2.0f);
    // A percentage of a semitone: +1 % of pitch near 1.01 is about 17 % of a semitone.
    char up[32], down[32];
    // One semitone up is a ratio of 2^(1/12), a rise of 0.059463, and 100 / 0.059463 gives the
    // factor 1681.7. Downward the fall is 0.056126, hence 1781.7. Of these two texts only the
    // upward one ends in a space.
    std::snprintf(up, sizeof up, "+%.4f %% ", (KleoVarnVParameters::ParamToFineTuneOsc(0.8f) - 1.0) * 1681.71537451);
    std::snprintf(down, sizeof down, "-%.4f %%", (1.0 - KleoVarnVParameters::ParamToFineTuneOsc(0.2f)) * 1781.71537451);
    const std::string stepUp = up, stepDown = down;
    // The strings are computed with ParamToFineTuneOsc itself, so these literals pin it
    // independently: 0.01 * 1681.7 = 16.817, cut to six characters.
    ASSERT_EQ(stepUp.substr(0, 6), "+16.81");
    ASSERT_EQ(stepDown.substr(0, 6), "-17.81");
    // Strings are compared exactly, trailing spaces included. Some rows show a dependence: the
    // lowest interval of oscillator 3 reads -48 with its range at 0.2 and -12 at 0.9. Others mark
    // an edge, such as amp decay, a time of 24000 ms at 0.99 but a hold at 1.
    const Case cases[] = {
        {"level 0", {{0, 0.0f}}, "-200 dB"},
        {"level below 0", {{18, -0.5f}}, "-200 dB"},
        {"level 1 is the top of the table", {{0, 1.0f}}, topLevel.c_str()},
        {"level 3/5 is unity", {{25, 0.6f}}, "0.00 dB"},
        {"glide", {{1, 0.7f}}, "7.00 "},
        {"tune", {{2, 0.75f}}, "2.5000 "},
        {"plain value", {{15, 0.25f}}, "0.25 "},
        {"chorus rate", {{4, 1.0f}}, "5.00 Hz"},
        {"chorus mix", {{6, 0.25f}}, "Wet:25.00 % Dry:75.00 % "},
        {"delay mix", {{11, 1.0f}}, "Wet:100.00 % Dry:0.00 % "},
        {"delay free", {{116, 0.0f}, {7, 0.5f}}, "500.00 ms"},
        {"delay synced at tempo", {{116, 1.0f}, {9, 0.5f}}, "Tempo"},
        {"delay synced faster", {{116, 1.0f}, {9, 0.62f}}, "Tempo*2.0"},
        {"delay synced slower", {{116, 1.0f}, {7, 0.0f}}, "Tempo/8.0"},
        {"bend wheel", {{12, 0.25f}}, "-0.50 "},
        {"mod wheel at rest", {{13, 0.0f}}, "0.00 no-modulation"},
        {"mod wheel", {{13, 0.5f}}, "0.50 "},
        {"expression pedal has no text", {{14, 0.5f}}, ""},
        {"fine tune bottom", {{16, 0.0f}}, "-100 %"},
        {"fine tune top", {{16, 1.0f}}, "+100 %"},
        {"fine tune beyond the top", {{17, 3.0f}}, "+100 %"},
        {"fine tune centre", {{17, 0.5f}}, "+0.0000 % "},
        {"fine tune one step up", {{16, 0.8f}}, stepUp.c_str()},
        {"fine tune one step down", {{16, 0.2f}}, stepDown.c_str()},
        {"waveform of oscillator 1", {{126, 0.55f}}, "square"},
        // A width shows its pulse width, whatever the waveform: 0.397 on a square once read "sawtooth".
        {"width of a square", {{126, 0.55f}, {21, 0.397f}}, "0.40 "},
        {"width of a narrow rectangle", {{127, 0.9f}, {22, 0.17f}}, "0.17 "},
        {"width of oscillator 3's square", {{128, 0.6f}, {23, 0.3f}}, "0.30 "},
        // Under a waveform with a fixed width: the width it keeps (once "0.0", while the host was
        // told the width the sound has).
        {"width under a sawtooth, which keeps 0.5", {{126, 0.45f}, {21, 0.3f}}, "0.50 "},
        {"width under oscillator 3's inverted saw, which keeps 0", {{128, 0.25f}, {23, 0.3f}}, "0.00 "},
        {"cut-off", {{26, 0.5f}}, "0.00 : 1044.00 Hz"},
        {"cut-off top", {{26, 1.0f}}, "5.00 : 20000.00 Hz"},
        {"emphasis", {{27, 0.35f}}, "3.50 "},
        {"amount", {{28, 0.5f}}, "50.00 %"},
        {"filter attack", {{29, 0.5f}}, "800.00 ms"},
        {"amp attack top", {{32, 1.0f}}, "25000.00 ms"},
        {"amp attack below", {{32, -1.0f}}, "0.00 ms"},
        {"amp decay hold", {{33, 1.0f}}, "Note Hold"},
        {"amp decay just below", {{33, 0.99f}}, "24000.00 ms"},
        {"filter decay", {{30, 0.25f}}, "300.00 ms"},
        {"sustain", {{34, 0.5f}}, "5.00 "},
        {"lfo free", {{151, 0.0f}, {35, 0.4f}}, "1.00 Hz"},
        {"lfo synced", {{151, 1.0f}, {35, 0.0f}}, "Tempo/8.0"},
        {"matrix amount", {{41, 1.0f}}, "1.0000 "},
        {"matrix amount bottom", {{36, 0.0f}}, "-1.0000 "},
        {"arp key match", {{105, 0.1f}}, "key match "},
        {"arp random", {{105, 0.3f}}, "Random "},
        {"arp backward-forward", {{105, 0.5f}}, "backward-forward "},
        {"arp decreasing", {{105, 0.7f}}, "decreasing "},
        {"arp increasing", {{105, 0.9f}}, "increassing"},
        {"arp speed free", {{107, 0.0f}, {106, 0.5f}}, "500.00 ms "},
        {"arp speed synced at tempo", {{107, 1.0f}, {106, 0.5f}}, "Tempo"},
        {"arp one octave", {{109, 0.0f}}, "1 octave  "},
        {"arp five octaves", {{109, 1.0f}}, "5 octaves "},
        {"arp repeats", {{111, 0.45f}}, "3 Repeat "},
        {"bend range", {{117, 0.5f}}, "06 semi tone"},
        {"bend range full", {{117, 1.0f}}, "12 semi tone"},
        {"bend range beyond", {{117, 1e9f}}, "12 semi tone"},
        {"range osc1", {{123, 0.0f}}, "Low"},
        {"range osc2", {{124, 0.9f}}, "2'"},
        {"range osc3 low mono", {{125, 0.05f}}, "LowMono"},
        {"interval osc2", {{124, 0.5f}, {129, 1.0f}}, "12 semi-tone"},
        {"interval osc3 low", {{125, 0.2f}, {130, 0.0f}}, "-48 semi-tone"},
        {"interval osc3 high", {{125, 0.9f}, {130, 0.0f}}, "-12 semi-tone"},
        {"lfo waveform", {{150, 0.9f}}, "triangle"},
        {"extended lfo waveform", {{165, 0.8471429f}}, "randS&H"},
        {"extended lfo waveform before upgrade", {{165, -1.0f}}, "sine"},
        {"not listed", {{100, 1.0f}}, ""},
        {"no descriptor", {{112, 1.0f}}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new instance per row, so a sync switch or waveform stored by one row cannot change the
        // text of the next.
        KleoVarnVParameters params;
        for (const auto& [id, value] : c.values)
            store(params, id, value);
        EXPECT_STREQ(params.ParamToValue(c.values.back().first), c.text);
    }
}

TEST(DisplayTexts, ShowingATextNeverChangesTheRecord)
{
    KleoVarnVParameters params;
    store(params, 127, 0.45f);  // the sawtooth zone would set the width to 0.5
    store(params, 22, 0.2f);
    // The record now holds a width of 0.2 under a sawtooth on purpose: a text that corrected the
    // stored width while working it out would show up in the comparison.
    const ParamProgramme before = params.getRecord();
    for (int id = -5; id < 300; ++id)
        params.ParamToValue(id);
    EXPECT_EQ(0, std::memcmp(&before, &params.getRecord(), sizeof before));
}

TEST(DisplayTexts, AnyStoredValueGivesABoundedText)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 1e30f};
    for (float v : values)
    {
        SCOPED_TRACE(v);
        KleoVarnVParameters params;
        auto* words = reinterpret_cast<float*>(&params.getRecord());
        // The record is written as an array of floats, and words 148 to 184 are left as they were.
        // A change in the record's layout means revisiting these bounds.
        for (std::size_t i = 0; i < 148; ++i)
            words[i] = v;
        for (std::size_t i = 185; i < 1797; ++i)
            words[i] = v;
        for (int id = 0; id <= 234; ++id)
        {
            const char* text = params.ParamToValue(id);
            // strnlen stops at kTextSize, so a missing terminator fails here. The check has to be
            // fatal, because the strings built below read up to the terminator.
            ASSERT_LT(strnlen(text, KleoVarnVParameters::kTextSize), static_cast<std::size_t>(KleoVarnVParameters::kTextSize));
            // printf-style formatting writes a non-finite number as nan or inf, so either word
            // means a stored value was formatted unfiltered.
            EXPECT_EQ(std::string(text).find("nan"), std::string::npos) << id;
            EXPECT_EQ(std::string(text).find("inf"), std::string::npos) << id;
        }
    }
}
