// Loads a VST 2.4 plug-in shared object as a host does and renders a MIDI file, or a built-in
// phrase, to a stereo WAV file, optionally with audio on the plug-in's inputs: a WAV file (mono or
// stereo, at the render's rate) or a built-in drum loop and drone.
//
//   kleo_vst_render PLUGIN.so OUT.wav [--midi FILE.mid] [--rate HZ] [--block N] [--tempo BPM]
//                   [--channel 1-16] [--tail SECONDS] [--seconds SECONDS] [--pcm16]
//                   [--chunk-in FILE] [--chunk-out FILE] [--input FILE.wav | --input-demo]
//                   [--require-sound]
//
// With input the render lasts until the later of the input's and the notes' end, plus the tail.
//
// Exit status: 0 done, 1 bad arguments, 2 the plug-in did not load, 3 the MIDI file, chunk or
// input could not be read, 4 the output could not be written, 5 silence with --require-sound.
#include "DemoPhrase.h"
#include "KleoOfflineHost.h"
#include "MidiFileReader.h"
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace kleo::host;

struct Arguments
{
    std::string plugin, output, midi, chunkIn, chunkOut, input;
    bool inputDemo = false;
    bool rateGiven = false;
    double rate = 44100.0;
    double tempo = 120.0;
    double tail = 2.0;
    double seconds = -1.0;
    int block = 512;
    int channel = 0;   // 0: the phrase uses channel 1 and file events keep their own
    bool pcm16 = false;
    bool requireSound = false;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: kleo_vst_render PLUGIN.so OUT.wav [--midi FILE.mid] [--rate HZ] [--block N]\n"
                 "       [--tempo BPM] [--channel 1-16] [--tail SECONDS] [--seconds SECONDS] [--pcm16]\n"
                 "       [--chunk-in FILE] [--chunk-out FILE] [--input FILE.wav | --input-demo]\n"
                 "       [--require-sound]\n");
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
        else if (arg == "--chunk-in")
            ok = text(a.chunkIn);
        else if (arg == "--chunk-out")
            ok = text(a.chunkOut);
        else if (arg == "--input")
            ok = text(a.input);
        else if (arg == "--input-demo")
            a.inputDemo = true;
        else if (arg == "--rate")
        {
            ok = value(8000, 384000, a.rate);
            a.rateGiven = true;
        }
        else if (arg == "--tempo")
            ok = value(1, 999, a.tempo);
        else if (arg == "--tail")
            ok = value(0, 60, a.tail);
        else if (arg == "--seconds")
            ok = value(0.001, 3600, a.seconds);
        else if (arg == "--block")
        {
            ok = value(1, KleoOfflineHost::kMaxBlockSize, v);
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
    if (a.inputDemo && !a.input.empty())
    {
        std::fprintf(stderr, "--input and --input-demo exclude each other\n");
        return false;
    }
    a.plugin = positional[0];
    a.output = positional[1];
    return true;
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return out.size() <= static_cast<std::size_t>(KleoOfflineHost::kMaxChunkBytes);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    return f && f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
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

    // A file's input sets the render's rate; a rate given as well must match it (nothing here
    // resamples).
    HostInput input;
    if (!args.input.empty())
    {
        RenderedAudio file;
        std::string error;
        if (!WavFile::read(args.input, file, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 3;
        }
        if (!(file.sampleRate >= 8000 && file.sampleRate <= 384000))
        {
            std::fprintf(stderr, "%s: a rate of %.0f Hz is not supported\n", args.input.c_str(), file.sampleRate);
            return 3;
        }
        if (args.rateGiven && file.sampleRate != args.rate)
        {
            std::fprintf(stderr, "%s is at %.0f Hz, not the %.0f Hz asked for\n", args.input.c_str(),
                         file.sampleRate, args.rate);
            return 1;
        }
        args.rate = file.sampleRate;
        input.left = std::move(file.left);
        input.right = std::move(file.right);
    }

    std::vector<TimedMidi> events;
    std::vector<TempoChange> tempo;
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
        tempo = reader.tempoAt(args.rate);
        if (args.channel > 0)
            for (TimedMidi& e : events)
                e.status = static_cast<std::uint8_t>((e.status & 0xF0) | (args.channel - 1));
        lastFrame = static_cast<std::int64_t>(std::ceil(reader.lengthSeconds() * args.rate));
    }
    else
        events = demoPhrase(args.rate, args.tempo, args.channel > 0 ? args.channel : 1, &lastFrame);

    lastFrame = std::max(lastFrame, static_cast<std::int64_t>(input.left.size()));
    const auto frames = args.seconds > 0.0
                            ? static_cast<std::int64_t>(std::llround(args.seconds * args.rate))
                            : lastFrame + static_cast<std::int64_t>(std::llround(args.tail * args.rate));
    if (args.inputDemo)
        input = demoInput(args.rate, args.tempo, frames);

    HostOptions options;
    options.sampleRate = args.rate;
    options.blockSize = args.block;
    options.tempo = args.tempo;
    KleoOfflineHost host(options);
    if (!host.load(args.plugin))
    {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 2;
    }
    if (!args.chunkIn.empty())
    {
        std::vector<std::uint8_t> chunk;
        if (!readFile(args.chunkIn, chunk) || chunk.empty())
        {
            std::fprintf(stderr, "cannot read the chunk file %s\n", args.chunkIn.c_str());
            return 3;
        }
        host.setChunk(chunk);
    }
    if (!args.chunkOut.empty() && !writeFile(args.chunkOut, host.getChunk()))
    {
        std::fprintf(stderr, "cannot write the chunk file %s\n", args.chunkOut.c_str());
        return 4;
    }

    const RenderedAudio audio = host.render(events, frames, tempo, input);
    const std::string name = host.effectName();
    host.unload();

    std::string error;
    if (!WavFile::write(args.output, audio, args.pcm16 ? WavFormat::Pcm16 : WavFormat::Float32, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 4;
    }
    float peak = 0.0f;
    for (const auto* side : {&audio.left, &audio.right})
        for (float x : *side)
            if (std::isfinite(x))
                peak = std::max(peak, std::fabs(x));
    std::printf("%s: %lld frames at %.0f Hz, peak %.1f dBFS -> %s\n", name.c_str(),
                static_cast<long long>(frames), args.rate,
                peak > 0.0f ? 20.0 * std::log10(peak) : -999.0, args.output.c_str());
    return args.requireSound && peak == 0.0f ? 5 : 0;
}
