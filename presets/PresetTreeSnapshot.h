#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An immutable picture of the preset tree's names, kinds, folder numbers and origin indices.
// The tree publishes a new one after every change; readers on other threads (the audio thread
// loading a preset after a program change, the sound map's builder) keep the one they took for
// as long as they use it, so an edit on the main thread never frees what they read.
struct PresetTreeSnapshot
{
    struct Preset
    {
        std::string name;
        int folder = -1;
        int originBank = -1, originSubBank = -1, originPreset = -1;
        std::uint64_t key = 0;  // the preset object's (CPreset::GetKey): the same preset in every picture
    };
    struct SubBank
    {
        std::string name;
        int folder = -1;
        std::vector<Preset> presets;
    };
    struct Bank
    {
        std::string name;
        bool user = true;
        int folder = -1;
        std::vector<SubBank> subBanks;
    };

    std::vector<Bank> banks; // the real banks, in list order
    Bank all;                // the synthetic "All" bank, at index banks.size()
    // Counts the pictures the tree has published: a reader that kept an older number knows that
    // banks, sub-banks and presets may have moved to other indices since.
    std::uint64_t generation = 0;

    // The bank at an index, the "All" bank included; null for an index that addresses nothing.
    const Bank* bankAt(int index) const
    {
        if (index >= 0 && index < static_cast<int>(banks.size()))
            return &banks[size_t(index)];
        return index == static_cast<int>(banks.size()) ? &all : nullptr;
    }
};
