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
#include "WavFile.h"
#include "render_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace kleo::host;

struct Arguments : kleo::render::CommonArguments
{
    std::string chunkIn, chunkOut, input;
    bool inputDemo = false;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: kleo_vst_render PLUGIN.so OUT.wav [--midi FILE.mid] [--rate HZ] [--block N]\n"
                 "       [--tempo BPM] [--channel 1-16] [--tail SECONDS] [--seconds SECONDS] [--pcm16]\n"
                 "       [--chunk-in FILE] [--chunk-out FILE] [--input FILE.wav | --input-demo]\n"
                 "       [--require-sound]\n");
}

bool parseArguments(int argc, char** argv, Arguments& a)
{
    using namespace kleo::render;
    if (!kleo::render::parseArguments(argc, argv, KleoOfflineHost::kMaxBlockSize, a,
                                      {textOption("--chunk-in", a.chunkIn), textOption("--chunk-out", a.chunkOut),
                                       textOption("--input", a.input), flagOption("--input-demo", a.inputDemo)}))
        return false;
    if (a.inputDemo && !a.input.empty())
    {
        std::fprintf(stderr, "--input and --input-demo exclude each other\n");
        return false;
    }
    return true;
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

    kleo::render::Phrase phrase;
    if (!kleo::render::loadPhrase(args, phrase))
        return 3;
    const std::int64_t lastFrame = std::max(phrase.lastFrame, static_cast<std::int64_t>(input.left.size()));
    const std::int64_t frames = kleo::render::framesToRender(args, lastFrame);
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
        if (!kleo::render::readWholeFile(args.chunkIn, static_cast<std::size_t>(KleoOfflineHost::kMaxChunkBytes), chunk) ||
            chunk.empty())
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

    const RenderedAudio audio = host.render(phrase.events, frames, phrase.tempo, input);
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
