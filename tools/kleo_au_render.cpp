// Loads an Audio Unit bridge as a host does, only through its component entry, and renders a MIDI
// file, or a built-in phrase, to a stereo WAV file. Units with an audio input (the effect bridge)
// are fed silence or a sine.
//
//   kleo_au_render BRIDGE.so OUT.wav [--midi FILE.mid] [--rate HZ] [--block N] [--tempo BPM]
//                  [--channel 1-16] [--tail SECONDS] [--seconds SECONDS] [--pcm16] [--sine HZ]
//                  [--state-in FILE.plist] [--state-out FILE.plist] [--version] [--presets]
//                  [--require-sound]
//
// --version and --presets print the unit's version (before it is initialised) and the status and
// count of its factory presets (after) to standard output.
//
// Exit status: 0 done, 1 bad arguments, 2 the bridge did not load or the unit did not initialise,
// 3 the MIDI file or state could not be read, 4 the output could not be written, 5 silence with
// --require-sound.
#include "DemoPhrase.h"
#include "KleoAUHost.h"
#include "MidiFileReader.h"
#include "WavFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace kleo::host;
using kleo::auhost::KleoAUHost;

struct Arguments
{
    std::string bridge, output, midi, stateIn, stateOut;
    double rate = 44100.0;
    double tempo = 120.0;
    double tail = 2.0;
    double seconds = -1.0;
    double sine = 0.0;
    int block = 512;
    int channel = 0;
    bool pcm16 = false;
    bool requireSound = false;
    bool version = false;
    bool presets = false;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: kleo_au_render BRIDGE.so OUT.wav [--midi FILE.mid] [--rate HZ] [--block N] [--tempo BPM]\n"
                 "       [--channel 1-16] [--tail SECONDS] [--seconds SECONDS] [--pcm16] [--sine HZ]\n"
                 "       [--state-in FILE.plist] [--state-out FILE.plist] [--version] [--presets] [--require-sound]\n");
}

bool number(const char* text, double lo, double hi, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || !(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

bool parseArguments(int argc, char** argv, Arguments& a)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&](double lo, double hi, double& out) {
            if (i + 1 >= argc || !number(argv[i + 1], lo, hi, out))
            {
                std::fprintf(stderr, "%s needs a number from %g to %g\n", arg.c_str(), lo, hi);
                return false;
            }
            ++i;
            return true;
        };
        auto text = [&](std::string& out) {
            if (i + 1 >= argc)
            {
                std::fprintf(stderr, "%s needs a file name\n", arg.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        double v = 0.0;
        bool ok = true;
        if (arg == "--midi")
            ok = text(a.midi);
        else if (arg == "--state-in")
            ok = text(a.stateIn);
        else if (arg == "--state-out")
            ok = text(a.stateOut);
        else if (arg == "--rate")
            ok = value(8000, 384000, a.rate);
        else if (arg == "--tempo")
            ok = value(1, 999, a.tempo);
        else if (arg == "--tail")
            ok = value(0, 60, a.tail);
        else if (arg == "--seconds")
            ok = value(0.001, 3600, a.seconds);
        else if (arg == "--sine")
            ok = value(1, 20000, a.sine);
        else if (arg == "--block")
        {
            ok = value(1, 65536, v);
            a.block = static_cast<int>(v);
        }
        else if (arg == "--channel")
        {
            ok = value(1, 16, v);
            a.channel = static_cast<int>(v);
        }
        else if (arg == "--pcm16")
            a.pcm16 = true;
        else if (arg == "--require-sound")
            a.requireSound = true;
        else if (arg == "--version")
            a.version = true;
        else if (arg == "--presets")
            a.presets = true;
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
    a.bridge = positional[0];
    a.output = positional[1];
    return true;
}

bool readText(const std::string& path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return out.size() <= (64u << 20);
}
} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!parseArguments(argc, argv, args))
    {
        usage();
        return 1;
    }

    std::vector<TimedMidi> events;
    std::int64_t lastFrame = 0;
    if (!args.midi.empty())
    {
        MidiFileReader reader;
        if (!reader.load(args.midi))
        {
            std::fprintf(stderr, "%s: %s\n", args.midi.c_str(), reader.error().c_str());
            return 3;
        }
        events = reader.eventsAt(args.rate);
        if (args.channel > 0)
            for (TimedMidi& e : events)
                e.status = static_cast<std::uint8_t>((e.status & 0xF0) | (args.channel - 1));
        lastFrame = static_cast<std::int64_t>(std::ceil(reader.lengthSeconds() * args.rate));
    }
    else
        events = demoPhrase(args.rate, args.tempo, args.channel > 0 ? args.channel : 1, &lastFrame);
    const auto frames = args.seconds > 0.0
                            ? static_cast<std::int64_t>(std::llround(args.seconds * args.rate))
                            : lastFrame + static_cast<std::int64_t>(std::llround(args.tail * args.rate));

    KleoAUHost::Options options;
    options.sampleRate = args.rate;
    options.tempo = args.tempo;
    options.maxFrames = static_cast<UInt32>(std::max(args.block, 1156));
    KleoAUHost host(options);
    if (!host.load(args.bridge))
    {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 2;
    }
    if (args.version)
        std::printf("version %d\n", static_cast<int>(host.version()));
    if (args.sine > 0.0)
    {
        const double step = 2.0 * M_PI * args.sine / args.rate;
        host.setInputSource([step](float* l, float* r, UInt32 n, std::int64_t at) {
            for (UInt32 i = 0; i < n; ++i)
                l[i] = r[i] = static_cast<float>(0.5 * std::sin(step * static_cast<double>(at + i)));
        });
    }
    if (!args.stateIn.empty())
    {
        std::string xml, error;
        PlistHolder state;
        if (!readText(args.stateIn, xml) || !(state = PlistHolder(plistFromXML(xml.data(), xml.size(), &error))))
        {
            std::fprintf(stderr, "cannot read the state %s %s\n", args.stateIn.c_str(), error.c_str());
            return 3;
        }
        if (const OSStatus s = host.restoreState(state.get()); s != noErr)
            std::fprintf(stderr, "the unit refused the state: %d\n", static_cast<int>(s));
    }
    if (const OSStatus s = host.initialize(); s != noErr)
    {
        std::fprintf(stderr, "the unit did not initialise: %d\n", static_cast<int>(s));
        return 2;
    }
    if (args.presets)
    {
        PlistHolder presets;
        const OSStatus s = host.factoryPresets(presets);
        std::printf("presets %d %zu\n", static_cast<int>(s), presets ? plistCount(presets.get()) : 0u);
    }

    OSStatus status = noErr;
    const RenderedAudio audio = host.renderEvents(events, frames, static_cast<UInt32>(args.block), &status);
    if (status != noErr)
    {
        std::fprintf(stderr, "render failed: %d\n", static_cast<int>(status));
        return 2;
    }
    if (!args.stateOut.empty())
    {
        PlistHolder state;
        const OSStatus s = host.saveState(state);
        const std::string xml = s == noErr ? plistToXML(state.get()) : std::string();
        std::ofstream f(args.stateOut, std::ios::binary | std::ios::trunc);
        if (s != noErr || !f || !f.write(xml.data(), static_cast<std::streamsize>(xml.size())))
        {
            std::fprintf(stderr, "cannot write the state %s\n", args.stateOut.c_str());
            return 4;
        }
    }
    host.unload();

    std::string error;
    if (!WavFile::write(args.output, audio, args.pcm16 ? WavFormat::Pcm16 : WavFormat::Float32, error))
    {
        std::fprintf(stderr, "cannot write %s: %s\n", args.output.c_str(), error.c_str());
        return 4;
    }
    if (args.requireSound)
    {
        double peak = 0.0;
        for (std::size_t i = 0; i < audio.left.size(); ++i)
            peak = std::max({peak, std::fabs(double(audio.left[i])), std::fabs(double(audio.right[i]))});
        if (!(peak > 1.0e-4))
        {
            std::fprintf(stderr, "the render is silent\n");
            return 5;
        }
    }
    return 0;
}
