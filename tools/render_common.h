#pragma once

// What the two offline renderers (kleo_vst_render and kleo_au_render) share: the options they
// both take, the phrase they play (a MIDI file or the built-in one) and its length, and whole-file
// reads with a size limit.

#include "HostTypes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kleo::render
{
struct CommonArguments
{
    std::string plugin, output, midi;  // plugin: the shared object loaded (a plug-in or a bridge)
    double rate = 44100.0;
    bool rateGiven = false;
    double tempo = 120.0;
    double tail = 2.0;
    double seconds = -1.0;
    int block = 512;
    int channel = 0;  // 0: the phrase uses channel 1 and file events keep their own
    bool pcm16 = false;
    bool requireSound = false;
};

// One of a renderer's own options: a flag, or a value after it (a file name, or a number within
// lo..hi); the parser names the option on standard error when its value is missing or out of
// range.
struct OwnOption
{
    const char* name;
    bool* flag = nullptr;
    std::string* text = nullptr;
    double* number = nullptr;
    double lo = 0.0, hi = 0.0;
};

inline OwnOption flagOption(const char* name, bool& flag)
{
    return OwnOption{name, &flag};
}
inline OwnOption textOption(const char* name, std::string& text)
{
    return OwnOption{name, nullptr, &text};
}
inline OwnOption numberOption(const char* name, double& number, double lo, double hi)
{
    return OwnOption{name, nullptr, nullptr, &number, lo, hi};
}

// The common options, the renderer's own, and the two file names (plug-in, output). False on
// any bad or unknown option or a wrong count of file names; the caller prints its usage.
bool parseArguments(int argc, char** argv, int maxBlock, CommonArguments& a, std::initializer_list<OwnOption> own);

// The notes to play: the MIDI file's (with its tempo map), moved to the asked channel, or the
// built-in phrase; lastFrame is where they end. False (the reason on standard error) when the
// file cannot be read.
struct Phrase
{
    std::vector<kleo::host::TimedMidi> events;
    std::vector<kleo::host::TempoChange> tempo;
    std::int64_t lastFrame = 0;
};
bool loadPhrase(const CommonArguments& a, Phrase& out);

// The render's length: the asked seconds, or the phrase's end (lastFrame) plus the tail.
std::int64_t framesToRender(const CommonArguments& a, std::int64_t lastFrame);

// The whole file; false when it cannot be opened or holds more than `limit` bytes.
bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out);
} // namespace kleo::render
