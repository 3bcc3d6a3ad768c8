#pragma once

// The matrix's source and destination lists as the editor shows them. A row's source and
// destination parameters hold a list position; the plug-in patches the engine number found
// here. Engine numbers are the engine's source and destination numbers of its patch table.
namespace kleo
{
struct MatriceListEntry
{
    const char* name;
    long engine;   // kMatriceOff: nothing is patched
};

constexpr long kMatriceOff = -1;
constexpr long kMatriceNotInList = -2;

constexpr int kMatriceSourceCount = 16;
constexpr int kMatriceDestinationCount = 36;
constexpr int kMatriceSourceOffPosition = 12;
constexpr int kMatriceDestinationOffPosition = 32;

inline constexpr MatriceListEntry kMatriceSources[kMatriceSourceCount] = {
    {"VCO 3", 3},         {"EG VCF", 7},         {"EG VCA", 8},
    {"Pitch Bend", 16},   {"Mod. Wheel", 13},    {"AfterTouch", 15},
    {"Foot Exp", 17},     {"Velocity", 14},      {"Lfo", 18},
    {"Kbd. Follow", 11},  {"Ext. In", 28},       {"Vca Out", 27},
    {"Off", kMatriceOff}, {"Voice Num", 29},     {"Trigged S&H1", 30},
    {"Trigged S&H2", 31},
};

inline constexpr MatriceListEntry kMatriceDestinations[kMatriceDestinationCount] = {
    {"VCO1 FM", 2},         {"VCO1 PWM", 3},        {"VCO1 AM", 26},
    {"VCO2 FM", 7},         {"VCO2 PWM", 6},        {"VCO2 AM", 27},
    {"VCO3 FM", 12},        {"VCO3 PWM", 11},       {"VCO3 AM", 28},
    {"Noise AM", 29},       {"Ext. AM", 30},        {"CutOff", 16},
    {"Emphasis", 17},       {"EG VCF Att.", 40},    {"EG VCF Dec.", 42},
    {"EG VCF Sust.", 38},   {"EG VCF Lev.", 44},    {"EG VCA Att.", 41},
    {"EG VCA Dec.", 43},    {"EG VCA Sust.", 39},   {"EG VCA Lev.", 45},
    {"Glide", 54},          {"Mix Mod.", 55},       {"Mod. Wheel", 56},
    {"VCA AM", 33},         {"LFO FM", 34},         {"LFO AM", 35},
    {"VCO12 FM", 57},       {"VCO123 FM", 59},      {"VCO12 PWM", 58},
    {"VCO123 PWM", 60},     {"VCO12 AM", 61},       {"Off", kMatriceOff},
    {"Pan Mod", 62},        {"Vocal Filter X", 67}, {"Vocal Filter Y", 68},
};

// Engine number of a list position: kMatriceOff for "Off", kMatriceNotInList for a position
// outside the list (the caller decides what a bad position means).
constexpr long MatriceSourceToEngine(long position)
{
    return position >= 0 && position < kMatriceSourceCount ? kMatriceSources[position].engine
                                                           : kMatriceNotInList;
}

constexpr long MatriceDestinationToEngine(long position)
{
    return position >= 0 && position < kMatriceDestinationCount
               ? kMatriceDestinations[position].engine
               : kMatriceNotInList;
}

// The engine's matrix rows: row r reads destination 46 + r and is offered as source 19 + r.
constexpr long kMatriceFirstRowInput = 46;
constexpr long kMatriceFirstRowOutput = 19;
} // namespace kleo
