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
#include "KleoAUHost.h"
#include "WavFile.h"
#include "render_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace kleo::host;
using kleo::auhost::KleoAUHost;

struct Arguments : kleo::render::CommonArguments
{
    std::string stateIn, stateOut;
    double sine = 0.0;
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

bool parseArguments(int argc, char** argv, Arguments& a)
{
    using namespace kleo::render;
    return kleo::render::parseArguments(argc, argv, 65536, a,
                                        {textOption("--state-in", a.stateIn), textOption("--state-out", a.stateOut),
                                         numberOption("--sine", a.sine, 1, 20000),
                                         flagOption("--version", a.version), flagOption("--presets", a.presets)});
}

bool readText(const std::string& path, std::string& out)
{
    std::vector<std::uint8_t> bytes;
    if (!kleo::render::readWholeFile(path, 64u << 20, bytes))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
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

    kleo::render::Phrase phrase;
    if (!kleo::render::loadPhrase(args, phrase))
        return 3;
    const std::int64_t frames = kleo::render::framesToRender(args, phrase.lastFrame);

    KleoAUHost::Options options;
    options.sampleRate = args.rate;
    options.tempo = args.tempo;
    options.maxFrames = static_cast<UInt32>(std::max(args.block, 1156));
    KleoAUHost host(options);
    if (!host.load(args.plugin))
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
    const RenderedAudio audio = host.renderEvents(phrase.events, frames, static_cast<UInt32>(args.block), &status);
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
