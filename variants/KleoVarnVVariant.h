#pragma once

#include <cstdint>

// What the instrument and the effect builds of the plug-in set differently. Both shared objects
// are linked from the same compiled plug-in library; each links exactly one of the two libraries of
// this folder (KleoVarnVInstrument.cpp, KleoVarnVEffect.cpp; its KLEO_VARIANT property names it),
// which says which record is its own.
// No code asks which build it runs in: it reads its values from the record.
//
// Everything else is the same in both builds: 2 inputs and 2 outputs, 48 parameters, 1 program,
// chunks, the capability answers, vendor and version, the about box's date, version and revision,
// and the data folder, preset tree, preferences and control-map files on disk, which the two
// builds share.
struct KleoVarnVVariant
{
    // The VST record's synth flag.
    bool synth;
    // What the host's category request answers (the VST category numbers: 1 effect, 2
    // synthesizer). Hosts file a plug-in that answers 0 under "unknown", so the effect says so.
    std::int32_t category;
    // "KVN" or "KVE": high byte 0, the three letters in reading order below it.
    std::int32_t uniqueId;
    // What the effect-name and product-string requests copy.
    const char* effectName;
    // Entry 1 of the about box's edition texts, appended to the product name in its title.
    const char* aboutEdition;
    // The build time that the about box's message shows.
    const char* aboutBuildTime;
    // The factory preset a new instance starts on, found by its name in the factory bank
    // whatever its sub-bank; null: the library's start preset (the last bank, its sub-bank 1,
    // its preset 69). The effect starts on a sound that takes the host's input.
    const char* startPreset;
};

constexpr std::int32_t kleoVariantId(char a, char b, char c)
{
    return (static_cast<std::int32_t>(static_cast<unsigned char>(a)) << 16) |
           (static_cast<std::int32_t>(static_cast<unsigned char>(b)) << 8) |
           static_cast<std::int32_t>(static_cast<unsigned char>(c));
}

inline constexpr KleoVarnVVariant kKleoVarnVInstrument{
    true, 2, kleoVariantId('K', 'V', 'N'), "Kleovarn V Trelline 64", "", "18:06:19", nullptr};

inline constexpr KleoVarnVVariant kKleoVarnVEffect{
    false, 1, kleoVariantId('K', 'V', 'E'), "Kleovarn V Trelline Efx 64", " EFX", "18:10:00", "Input_Filter"};

// The record of the build this code is linked into. Programs that link the plug-in library
// without choosing (the tests, the tools) get the instrument's.
const KleoVarnVVariant& kleoVarnVBuild();
