#pragma once

// What the two offline renderers (kleo_vst_render and kleo_au_render) share: the options they
// both take, the phrase they play (a MIDI file or the built-in one) and its length, and whole-file
// reads with a size limit.

#include "HostTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The value after an option, read for one renderer's own options; each read names the option
// on standard error when the value is missing or out of range.
class OptionValue
{
public:
    OptionValue(int argc, char** argv, int& at) : argc_(argc), argv_(argv), at_(at) {}
    bool number(double lo, double hi, double& out);
    bool text(std::string& out);

private:
    int argc_;
    char** argv_;
    int& at_;
};

enum class Option
{
    kTaken,
    kNotMine,
    kBad,
};

// A renderer's own options: kTaken when it used the argument (and any value after it), kNotMine
// when it does not know it, kBad (after saying why) when its value was wrong.
using OwnOptions = std::function<Option(const std::string& arg, OptionValue& value)>;

// The common options, the renderer's own, and the two file names (plug-in, output). False on
// any bad or unknown option or a wrong count of file names; the caller prints its usage.
bool parseArguments(int argc, char** argv, int maxBlock, CommonArguments& a, const OwnOptions& own);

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
