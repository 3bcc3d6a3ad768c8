// Plays a short phrase through the engine into a stereo WAV file (32-bit float).
//   kleo_render_demo out.wav
#include "CKleo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;

// Writes a 44-byte header and then the samples, interleaved left and right. The integers go out in
// the machine's own byte order, which is the one RIFF uses on little-endian machines. R needs at
// least as many samples as L, whose size sets the frame count.
void writeWav(const char* path, const std::vector<float>& L, const std::vector<float>& R)
{
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t frames = static_cast<uint32_t>(L.size());
    // Two channels of four bytes each: 198450 frames make 1587600 bytes.
    const uint32_t bytes = frames * 2 * 4;
    f.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(2);
    u32(static_cast<uint32_t>(kRate));
    // Bytes per second, then bytes per frame and bits per sample; they have to agree with two
    // 4-byte channels.
    u32(static_cast<uint32_t>(kRate) * 8);
    u16(8);
    u16(32);
    f.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i)
    {
        f.write(reinterpret_cast<const char*>(&L[i]), 4);
        f.write(reinterpret_cast<const char*>(&R[i]), 4);
    }
}

// The settings a plug-in sends for a plain patch: two detuned sawtooths and a square an
// octave down, through the filter with some envelope, a little chorus.
void setUpPatch(CKleo& k, ParamKleo& p)
{
    // One ParamKleo is reused for all the calls, and only the fields that differ are written
    // again: range 3, set for the first oscillator, also serves the second. Before moving a call,
    // check which fields it takes over from the ones above it.
    for (long v = 0; v < CKleo::kMaxVoices; ++v)
    {
        p.voice = v;
        p.width = 0.5f;
        p.saw = 1;
        p.pulse = 0;
        p.triangle = 0;
        p.triShape = 0;
        k.Parametrage(&p, kEngineWaveOsc1);
        k.Parametrage(&p, kEngineWaveOsc2);
        p.saw = 0;
        p.pulse = 1;
        p.option = 0;
        k.Parametrage(&p, kEngineWaveOsc3);
        p.range = 3;
        p.coarse = 0;
        p.option = 0;
        k.Parametrage(&p, kEngineRangeOsc1);
        p.coarse = 0;
        k.Parametrage(&p, kEngineRangeOsc2);
        p.range = 2;
        k.Parametrage(&p, kEngineRangeOsc3);
        p.value = 1.003f;
        k.Parametrage(&p, kEngineFineOsc2);
        for (long row = 0; row < 3; ++row)
        {
            p.row = row;
            p.level = row == 2 ? 0.5f : 0.8f;
            k.Parametrage(&p, kEngineMixerLevel);
        }
        p.cutOff = 1800.0f;
        p.emphasis = 1.2f;
        k.Parametrage(&p, kEngineFilter);
        p.amount = 0.3f;
        k.Parametrage(&p, kEngineFilterContour);
        p.level = 1.0f;
        k.Parametrage(&p, kEngineOutputLevel);
        const float filterEnv[6] = {5.0f, 400.0f, 400.0f, 0.0f, 1.0f, 0.3f};
        const float ampEnv[6] = {8.0f, 600.0f, 600.0f, 0.0f, 1.0f, 0.7f};
        std::copy(filterEnv, filterEnv + 6, p.envelope);
        // The mixer loop left row at 2; here 0 goes with the filter envelope and 1 with the
        // amplifier's.
        p.row = 0;
        k.Parametrage(&p, kEngineEnvelope);
        std::copy(ampEnv, ampEnv + 6, p.envelope);
        p.row = 1;
        k.Parametrage(&p, kEngineEnvelope);
    }
    p.value = 0.3f;
    k.Parametrage(&p, kEngineDetune);
    p.amount = 0.4f;
    p.speed = 0.6f;
    p.shape = 1;
    p.dryWet = 0.3f;
    p.option = 1;
    k.Parametrage(&p, kEngineChorus);
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "demo.wav";
    auto engine = std::make_unique<CKleo>();
    ParamKleo p;
    p.count = 2;
    if (engine->Init(&p) != 0)
    {
        std::fprintf(stderr, "engine initialisation failed\n");
        return 1;
    }
    p.sampleRate = kRate;
    engine->Parametrage(&p, kEngineSampleRate);
    setUpPatch(*engine, p);

    struct Event { double at; long note; bool on; };
    const Event phrase[] = {
        {0.00, 48, true}, {0.00, 55, true}, {0.00, 64, true}, {0.90, 64, false},
        {1.00, 67, true}, {1.80, 67, false}, {1.90, 48, false}, {1.90, 55, false},
        {2.00, 45, true}, {2.00, 52, true}, {2.00, 60, true}, {2.00, 69, true},
        {3.40, 45, false}, {3.40, 52, false}, {3.40, 60, false}, {3.40, 69, false},
    };
    // 198450 frames: the last notes are released at 3.4 s, which leaves 1.1 s for them to die
    // away.
    const long total = static_cast<long>(kRate * 4.5);
    std::vector<float> L(total), R(total);
    size_t next = 0;
    long done = 0;
    const long hostBlock = 256;
    while (done < total)
    {
        // Events must be sorted by time, since the scan stops at the first one not yet due. They
        // are sent at block starts: the one at 0.90 s falls on frame 39690 and goes out at 39936,
        // the next multiple of 256.
        while (next < std::size(phrase) && phrase[next].at * kRate <= done)
        {
            p.op = phrase[next].on ? kEngineNoteOn : kEngineNoteOff;
            p.note = phrase[next].note;
            p.velocity = 100;
            engine->Parametrage(&p, kEngineNote);
            ++next;
        }
        // The last block is shorter: 775 blocks of 256 reach 198400, leaving 50 frames.
        const long want = std::min(hostBlock, total - done);
        long filled = 0;
        // count goes in as the frames still wanted and comes back as those rendered, which may be
        // fewer, so the block is filled in as many calls as it takes.
        while (filled < want)
        {
            long count = want - filled, more = 0;
            engine->SortieEchantillons(&L[done + filled], &R[done + filled], &count, &more);
            filled += count;
        }
        done += want;
    }
    float peak = 0;
    for (long i = 0; i < total; ++i)
        peak = std::max({peak, std::fabs(L[i]), std::fabs(R[i])});
    writeWav(path, L, R);
    std::printf("wrote %s: %.2f s, stereo, peak %.3f\n", path, total / kRate, peak);
    return 0;
}
