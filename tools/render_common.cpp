/*
 * Turns the renderers' command line into a CommonArguments and, from that, works out what to play
 * and for how long. parseArguments walks argv once: OptionValue takes an option's value and moves
 * the shared index past it, and ownOption looks up names that are not common ones. loadPhrase and
 * framesToRender then count in frames at a.rate, so parsing has to come first and the rate must
 * stay the same between them.
 */
#include "render_common.h"

#include "DemoPhrase.h"
#include "MidiFileReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kleo::render
{
namespace
{
bool number(const char* text, double lo, double hi, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Refuses text with no number in it, text with anything after the number (48k) and values
    // outside the range; the range test is negated so that NaN, which fails both comparisons, is
    // refused too.
    if (end == text || *end != 0 || !(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

// The value after the option at `at`; each read names the option on standard error when the
// value is missing or out of range, and steps `at` over the value it took.
class OptionValue
{
public:
    OptionValue(int argc, char** argv, int& at) : argc_(argc), argv_(argv), at_(at) {}

    bool number(double lo, double hi, double& out)
    {
        if (at_ + 1 >= argc_ || !render::number(argv_[at_ + 1], lo, hi, out))
        {
            std::fprintf(stderr, "%s needs a number from %g to %g\n", argv_[at_], lo, hi);
            return false;
        }
        // Stepped only on success: the message above still needs the index on the option's own
        // name.
        ++at_;
        return true;
    }

    bool text(std::string& out)
    {
        if (at_ + 1 >= argc_)
        {
            std::fprintf(stderr, "%s needs a file name\n", argv_[at_]);
            return false;
        }
        out = argv_[++at_];
        return true;
    }

private:
    int argc_;
    char** argv_;
    int& at_;
};

const OwnOption* ownOption(std::initializer_list<OwnOption> own, const std::string& arg)
{
    // The pointer leads into the caller's list, which lives until the parseArguments call is over.
    for (const OwnOption& o : own)
        if (arg == o.name)
            return &o;
    return nullptr;
}
} // namespace

bool parseArguments(int argc, char** argv, int maxBlock, CommonArguments& a, std::initializer_list<OwnOption> own)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Holds i by reference: in --rate 48000 with i at 1, reading the value leaves i at 2 and
        // the loop goes on at 3.
        OptionValue value(argc, argv, i);
        double v = 0.0;
        bool ok = true;
        if (arg == "--midi")
            ok = value.text(a.midi);
        else if (arg == "--rate")
        {
            ok = value.number(8000, 384000, a.rate);
            a.rateGiven = true;
        }
        else if (arg == "--tempo")
            ok = value.number(1, 999, a.tempo);
        else if (arg == "--tail")
            ok = value.number(0, 60, a.tail);
        else if (arg == "--seconds")
            ok = value.number(0.001, 3600, a.seconds);
        else if (arg == "--block")
        {
            ok = value.number(1, maxBlock, v);
            a.block = static_cast<int>(v);
        }
        else if (arg == "--channel")
        {
            ok = value.number(1, 16, v);
            a.channel = static_cast<int>(v);
        }
        else if (arg == "--pcm16")
            a.pcm16 = true;
        else if (arg == "--require-sound")
            a.requireSound = true;
        else if (const OwnOption* mine = ownOption(own, arg))
        {
            // An entry with neither flag nor text must carry a number pointer, since the last
            // branch writes through it.
            if (mine->flag != nullptr)
                *mine->flag = true;
            else if (mine->text != nullptr)
                ok = value.text(*mine->text);
            else
                ok = value.number(mine->lo, mine->hi, *mine->number);
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            ok = false;
        }
        else
            positional.push_back(arg);
        if (!ok)
            return false;
    }
    if (positional.size() != 2)
        return false;
    a.plugin = positional[0];
    a.output = positional[1];
    return true;
}

bool loadPhrase(const CommonArguments& a, Phrase& out)
{
    out = Phrase{};
    if (a.midi.empty())
    {
        out.events = kleo::host::demoPhrase(a.rate, a.tempo, a.channel > 0 ? a.channel : 1, &out.lastFrame);
        return true;
    }
    kleo::host::MidiFileReader reader;
    if (!reader.load(a.midi))
    {
        std::fprintf(stderr, "%s: %s\n", a.midi.c_str(), reader.error().c_str());
        return false;
    }
    out.events = reader.eventsAt(a.rate);
    out.tempo = reader.tempoAt(a.rate);
    // The high four bits keep the kind of message and the low four take the channel counted from
    // 0: with --channel 1, 0x93 becomes 0x90.
    if (a.channel > 0)
        for (kleo::host::TimedMidi& e : out.events)
            e.status = static_cast<std::uint8_t>((e.status & 0xF0) | (a.channel - 1));
    // Rounded up so that a part frame counts whole: 44100.4 gives 44101.
    out.lastFrame = static_cast<std::int64_t>(std::ceil(reader.lengthSeconds() * a.rate));
    return true;
}

std::int64_t framesToRender(const CommonArguments& a, std::int64_t lastFrame)
{
    // seconds starts at -1, meaning not asked; then a tail of 2 s at 44100 Hz adds 88200 frames.
    return a.seconds > 0.0 ? static_cast<std::int64_t>(std::llround(a.seconds * a.rate))
                           : lastFrame + static_cast<std::int64_t>(std::llround(a.tail * a.rate));
}

bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return out.size() <= limit;
}
} // namespace kleo::render
