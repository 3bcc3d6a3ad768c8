// What the engine's less obvious commands do to the sound, each measured on the rendered output
// (or, where the sound cannot tell, on the state the next block reads): keyboard tracking of the
// cut-off, the effects' restart when switched off, the wheel's depth curve, bend smoothing, the
// pedal assignments, the two restarts, a sample-rate change and the adding hand-out.
#include "EngineFixture.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using kleo::test::dominantFrequency;
using kleo::test::rms;
using kleo::test::zeroCrossingFrequency;

namespace
{
constexpr double kRate = 44100.0;

std::vector<float> slice(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    return std::vector<float>(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to));
}

// Each call carries on from where the last one stopped, so consecutive calls on one fixture are
// consecutive stretches of the same sound. The right channel is rendered and dropped.
std::vector<float> renderLeft(EngineFixture& f, long n)
{
    std::vector<float> L, R;
    f.render(L, R, n, CKleo::kBlock);
    return L;
}

void setCutOff(EngineFixture& f, float hz)
{
    // The filter command acts on the voice named in the parameters, so it is sent once for each
    // voice; a note may then land on any of them. The parameters keep their values afterwards, as
    // they do after the other helpers, so a later command sees them unless it sets its own.
    for (long v = 0; v < CKleo::kMaxVoices; ++v)
    {
        f.p.voice = v;
        f.p.cutOff = hz;
        f.p.emphasis = 0.0f;
        f.command(kEngineFilter);
    }
}

// Amplifier envelope for every voice: attack, decay (the release follows it), sustain.
void setAmpEnvelope(EngineFixture& f, float attack, float decay, float sustain)
{
    for (long v = 0; v < CKleo::kMaxVoices; ++v)
    {
        f.p.voice = v;
        const float env[6] = {attack, decay, decay, 0.0f, 1.0f, sustain};
        std::copy(env, env + 6, f.p.envelope);
        f.p.row = 1;
        f.command(kEngineEnvelope);
    }
}

// A triangle crosses zero once upwards and once downwards in each period, so the frequency can be
// read from its zero crossings even in a window of a few periods.
void setTriangle(EngineFixture& f)
{
    for (long v = 0; v < CKleo::kMaxVoices; ++v)
    {
        f.p.voice = v;
        f.p.width = 0.5f;
        f.p.saw = 0;
        f.p.pulse = 0;
        f.p.triangle = 1;
        f.p.triShape = 0;
        f.command(kEngineWaveOsc1);
    }
}

void releaseSwitch(EngineFixture& f, long assigned, long on)
{
    f.p.option = assigned;
    f.p.op = on;
    f.command(kEnginePedalRelease);
}

void glideAssignment(EngineFixture& f, long assigned, long on)
{
    f.p.option = assigned;
    f.p.op = on;
    f.command(kEnginePedalGlide);
}

// The pedal state travels in the same field as the switch state of the two assignment helpers.
// That works because each helper sends its command before the next one overwrites the field.
void pedal(EngineFixture& f, long down)
{
    f.p.op = down;
    f.command(kEngineSustainPedal);
}

// The chorus fully wet, or the delay with 300 ms echoes fully wet, switched on.
void chorusOn(EngineFixture& f)
{
    f.p.amount = 0.3f;
    f.p.speed = 0.5f;
    f.p.shape = 0;
    f.p.dryWet = 1.0f;
    f.p.option = 1;
    f.command(kEngineChorus);
}

void delayOn(EngineFixture& f)
{
    f.p.sync = 0;
    f.p.tempo = 120.0f;
    f.p.ratio = 1.0f;
    f.p.period = 300.0f;
    f.p.level = 0.3f;
    // Both sides get the same 300 ms, or 13230 samples, before the level command switches the
    // delay on.
    f.command(kEngineDelayRight);
    f.command(kEngineDelayLeft);
    f.p.amount = 1.0f;
    f.p.option = 1;
    f.command(kEngineDelayLevel);
}

// Level of a note released after `held` samples, in the window [from, to) after the release.
double levelAfterRelease(EngineFixture& f, long held, long from, long to)
{
    f.noteOn(69, 126);
    renderLeft(f, held);
    f.noteOff(69);
    // The render starts at the release, so the window's bounds count from there: 4410 to 8820 is
    // 100 to 200 ms after the key went up.
    return rms(renderLeft(f, to), static_cast<std::size_t>(from), static_cast<std::size_t>(to));
}

// Vibrato width (highest over lowest frequency, in 20 ms windows over one second) of note 69 with
// oscillator 1 modulated by a 2 Hz triangle from oscillator 3 and the wheel at w.
double vibratoWidth(float w)
{
    EngineFixture f;
    f.soundingPatch();
    setTriangle(f);
    for (long v = 0; v < CKleo::kMaxVoices; ++v)
    {
        f.p.voice = v;
        f.p.width = 0.5f;
        f.p.saw = 0;
        f.p.pulse = 0;
        f.p.triangle = 1;
        f.p.option = 0;
        f.command(kEngineWaveOsc3);
        f.p.range = 0;  // the lowest footage: a few hertz off the keyboard
        f.p.coarse = 0;
        f.command(kEngineRangeOsc3);
    }
    // The wheel then sets how much of this modulation reaches oscillator 1, so a wheel at 0 should
    // leave the width at 1.
    f.p.modMix = 0.0f;  // oscillator 3 alone into the modulation mix
    f.p.keyOsc3 = 0;
    f.p.keyOsc2 = 1;
    f.p.op = 0;
    f.p.modOsc = 1;
    f.p.voice = 31;
    f.command(kEngineModRouting);
    f.p.wheel = w;
    f.command(kEngineModWheel);
    f.noteOn(69, 126);
    const auto L = renderLeft(f, 48000);
    double low = 1e9, high = 0.0;
    // The first 4096 samples are left out as the note's onset. The windows overlap by half and
    // span nearly one second, about two cycles of the 2 Hz triangle, so both the highest and the
    // lowest pitch are met. At 440 Hz each holds about nine periods.
    for (std::size_t at = 4096; at + 882 <= L.size(); at += 441)
    {
        const double hz = zeroCrossingFrequency(slice(L, at, at + 882), kRate);
        low = std::min(low, hz);
        high = std::max(high, hz);
    }
    return high / low;
}

// One check on the sound. The measurement is usually a ratio of two levels, so the patch's
// absolute loudness cancels out; expectations inside it make sure that the reference is not
// silent, since a ratio of two silences would prove nothing.
struct Row
{
    const char* name;
    std::function<double()> measure;
    double expected;
    double tolerance;
};
} // namespace

TEST(CKleoCommandEffects, EachCommandChangesTheSoundAsItShould)
{
    const Row rows[] = {
        {"56: tracking amount 12 plays as the cut-off times 2^((P - 41) / 12), P the note's position",
         [] {
             auto level = [](float cutOff, bool tracking, float* position) {
                 EngineFixture f;
                 f.soundingPatch();
                 setCutOff(f, cutOff);
                 f.p.amount = 12.0f;
                 f.p.op = tracking ? 1 : 0;
                 f.command(kEngineKeyTracking);
                 f.noteOn(81, 126);
                 const auto L = renderLeft(f, 8192);
                 *position = f.engine->GetGlidePosition(f.voicesPlaying(81).at(0));
                 return rms(L, 2048);
             };
             float P = 0.0f;
             // This first call has to run before the next line, which uses the position it stores.
             // With P = 53, for instance, the factor is 2^(12 / 12) = 2, so an untracked cut-off
             // of 600 Hz should match the tracked one of 300.
             const double tracked = level(300.0f, true, &P);
             const double moved = level(300.0f * static_cast<float>(std::pow(2.0, (P - 41.0) / 12.0)), false, &P);
             const double plain = level(300.0f, false, &P);
             EXPECT_GT(P, 50.0f) << "an octave or more above the reference, so tracking shows";
             EXPECT_GT(tracked / plain, 1.3) << "a brighter, louder note";
             return tracked / moved;
         },
         1.0, 0.02},
        {"56: switch off leaves the cut-off where it is", [] {
             auto level = [](long on) {
                 EngineFixture f;
                 f.soundingPatch();
                 setCutOff(f, 300.0f);
                 // The switch is off in both runs and only the amount differs, 12 against 0. Equal
                 // levels show that the amount alone has no effect.
                 f.p.amount = 12.0f * static_cast<float>(on);
                 f.p.op = 0;
                 f.command(kEngineKeyTracking);
                 f.noteOn(81, 126);
                 return rms(renderLeft(f, 8192), 2048);
             };
             return level(1) / level(0);
         },
         1.0, 1e-6},
        {"80: switching the chorus off and on again starts it empty (its 20 ms delay is silent)",
         [] {
             // Both runs send the switch-on command twice; only one sends a switch-off in between.
             // The control run shows that repeating the command by itself does not empty the
             // chorus.
             auto startLevel = [](bool offFirst) {
                 EngineFixture f;
                 f.soundingPatch();
                 chorusOn(f);
                 f.noteOn(69, 126);
                 renderLeft(f, 8192);
                 if (offFirst)
                 {
                     f.p.option = 0;
                     f.command(kEngineChorus);
                 }
                 chorusOn(f);
                 // The block rendered ahead of the switch still comes out first.
                 return rms(renderLeft(f, 576), 176);
             };
             EXPECT_GT(startLevel(false), 0.01);
             return startLevel(true) / startLevel(false);
         },
         0.0, 0.05},
        {"263: switching the delay off and on again drops the echoes still under way", [] {
             auto echoes = [](bool offFirst) {
                 EngineFixture f;
                 f.soundingPatch();
                 delayOn(f);
                 f.noteOn(69, 126);
                 renderLeft(f, 8820);
                 f.noteOff(69);
                 // 8820 and 4410 samples make 13230, exactly the 300 ms of the delay. The switch
                 // therefore falls where the first echo is due, and the 500 ms measured next would
                 // contain that echo of the whole 200 ms note.
                 renderLeft(f, 4410);  // the dry note has died away (50 ms release)
                 if (offFirst)
                 {
                     f.p.amount = 1.0f;
                     f.p.option = 0;
                     f.command(kEngineDelayLevel);
                 }
                 delayOn(f);
                 return rms(renderLeft(f, 22050));
             };
             EXPECT_GT(echoes(false), 0.01);
             return echoes(true) / echoes(false);
         },
         0.0, 0.01},
        {"85: the wheel's depth follows its curve (half the wheel gives a tenth of the depth)",
         [] {
             // Each width comes from an engine of its own, so no wheel position is smoothed or
             // carried over from the one before.
             const double full = vibratoWidth(1.0f), half = vibratoWidth(0.5f), none = vibratoWidth(0.0f);
             EXPECT_GT(full, 1.05) << "the full wheel is a vibrato one can hear";
             EXPECT_LT(none, 1.003) << "no wheel, no vibrato";
             // Small widths are nearly linear in the depth.
             return std::log(half) / std::log(full);
         },
         0.1, 0.03},
        {"86: a bend jumps most of the way in one block, then glides with a 0.8 ms-per-sample constant",
         [] {
             EngineFixture f;
             f.soundingPatch();
             setTriangle(f);
             f.p.op = 1;
             f.p.bend = 1.0f;  // a range of one octave
             f.command(kEngineBendRange);
             f.noteOn(81, 126);
             const auto before = renderLeft(f, 8192);
             const double f0 = zeroCrossingFrequency(slice(before, 4096, 8192), kRate);
             // The same field now carries the bend itself and no longer its range. Full bend over
             // one octave should double the frequency, so every reading below is in octaves above
             // the unbent note and ends at 1.
             f.p.bend = 1.0f;
             f.command(kEngineBend);
             const auto L = renderLeft(f, 44100);
             // Block by block: 1 - 0.32 e^(-n / 35.3), n blocks after the first.
             const double early = std::log2(zeroCrossingFrequency(slice(L, 88, 88 + 441), kRate) / f0);
             const double middle = std::log2(zeroCrossingFrequency(slice(L, 1100, 1100 + 441), kRate) / f0);
             const double late = std::log2(zeroCrossingFrequency(slice(L, 30000, 34410), kRate) / f0);
             EXPECT_NEAR(early, 1.0 - 0.322 * std::exp(-(2.0 + 5.0) / 35.3), 0.04) << "most of it at once";
             EXPECT_NEAR(middle, 1.0 - 0.322 * std::exp(-(25.0 + 5.0) / 35.3), 0.04) << "the rest glides";
             return late;
         },
         1.0, 0.01},
        {"98 with the release assignment: the pedal switches the long release on", [] {
             auto tail = [](long down) {
                 EngineFixture f;
                 f.soundingPatch();
                 setAmpEnvelope(f, 1.0f, 1000.0f, 1.0f);
                 // The release is assigned to the pedal but switched off, so only the pedal can
                 // turn the 1000 ms release on. The level 100 to 200 ms after the key goes up is
                 // compared with that of the first 10 ms.
                 releaseSwitch(f, 1, 0);
                 pedal(f, down);
                 return levelAfterRelease(f, 4410, 4410, 8820) / levelAfterRelease(f, 4410, 0, 441);
             };
             EXPECT_LT(tail(0), 0.01) << "without the pedal the release is short (50 ms)";
             return tail(1);
         },
         0.85, 0.1},
        {"98 without assignment: a released key holds at its sustain until the pedal goes up", [] {
             EngineFixture f;
             f.soundingPatch();
             setAmpEnvelope(f, 1.0f, 10.0f, 0.5f);
             // The release is on, and neither it nor glide is assigned to the pedal, which leaves
             // the pedal to hold notes.
             releaseSwitch(f, 0, 1);
             glideAssignment(f, 0, 0);
             pedal(f, 1);
             f.noteOn(69, 126);
             // Only the second half of each 200 ms stretch is measured. By then the 10 ms decay
             // has settled at the sustain level, and after the pedal goes up the equally short
             // release has ended.
             const double held = rms(renderLeft(f, 8820), 4410);
             f.noteOff(69);
             const double pedalled = rms(renderLeft(f, 8820), 4410);
             pedal(f, 0);
             EXPECT_LT(rms(renderLeft(f, 8820), 4410), 1e-4) << "released when the pedal goes up";
             EXPECT_GT(held, 0.01);
             return pedalled / held;
         },
         1.0, 0.05},
        {"98 with the glide assignment: the pedal switches glide on", [] {
             auto halfway = [](long down) {
                 EngineFixture f;
                 f.soundingPatch();
                 // With a single voice both notes must land on voice 0, so its position can be
                 // followed from one note to the other.
                 f.setVoices(1);
                 f.setMode(4);
                 f.p.glideTime = 200.0f;
                 f.p.op = 0;
                 f.command(kEngineGlide);
                 glideAssignment(f, 1, 0);
                 pedal(f, down);
                 f.noteOn(60, 126);
                 f.blocks(50);
                 const float from = f.engine->GetGlidePosition(0);
                 f.noteOff(60);
                 f.noteOn(72, 126);
                 f.blocks(100);
                 const float to = f.engine->GetGlidePosition(0);
                 f.blocks(2000);
                 const float end = f.engine->GetGlidePosition(0);
                 // The share of the way covered after 100 blocks, about 100 ms: 1 for a jump, near
                 // 0 for a glide hardly begun. The wide tolerance asks only for a pitch clearly on
                 // its way, between 0.05 and 0.75.
                 return (to - from) / (end - from);
             };
             EXPECT_NEAR(halfway(0), 1.0, 1e-4) << "without the pedal the pitch jumps";
             return halfway(1);
         },
         0.4, 0.35},
        {"ReStart: held voices fall silent within 20 ms, and the next note plays", [] {
             EngineFixture f;
             f.soundingPatch();
             f.noteOn(69, 126);
             const double before = rms(renderLeft(f, 8192), 4096);
             f.engine->ReStart();
             // The window opens at 882 samples, which is 20 ms, so a short fade is allowed but
             // nothing after it. Key 69 is never released, so the silence comes from the restart
             // alone.
             const double after = rms(renderLeft(f, 4410), 882);
             f.noteOn(72, 126);
             EXPECT_GT(rms(renderLeft(f, 8192), 4096), 0.5 * before);
             return after / before;
         },
         0.0, 1e-3},
        {"PanicReStart: every key is let go and the sound stops within 20 ms", [] {
             EngineFixture f;
             f.soundingPatch();
             for (long n : {60, 64, 67})
                 f.noteOn(n, 126);
             const double before = rms(renderLeft(f, 8192), 4096);
             // No key is released beforehand, so both the silence and the key count of zero must
             // come from this call.
             f.engine->PanicReStart();
             const double after = rms(renderLeft(f, 4410), 882);
             EXPECT_EQ(f.engine->GetKeysDown(), 0);
             return after / before;
         },
         0.0, 1e-3},
        {"2: a new sample rate silences what sounds and tunes the next note for it", [] {
             EngineFixture f;
             f.soundingPatch();
             f.noteOn(69, 126);
             renderLeft(f, 8192);
             f.p.sampleRate = 48000.0f;
             f.command(kEngineSampleRate);
             // The first 88 samples, two blocks, are skipped because the rest of a block rendered
             // at the old rate may still come out.
             EXPECT_LT(rms(renderLeft(f, 4800), 88), 1e-4) << "nothing sounds across the change";
             f.noteOff(69);
             renderLeft(f, 4800);
             f.noteOn(69, 126);
             const auto L = renderLeft(f, 20000);
             // The output is read at 48000 Hz. A note still tuned for 44100 would show up at 440 *
             // 48000 / 44100, about 479 Hz, far outside the tolerance of 2.
             return dominantFrequency(slice(L, 4000, 20000), 48000.0, 100.0);
         },
         440.0, 2.0},
        {"SortieEchantillonsAdd: adds into the host's buffers what the plain hand-out writes", [] {
             EngineFixture plain, adding;
             for (EngineFixture* f : {&plain, &adding})
             {
                 f->soundingPatch();
                 f->noteOn(69, 126);
             }
             std::vector<float> L, R;
             plain.render(L, R, 4410, 100);
             // Opposite offsets on the two sides tell the faults apart: overwriting instead of
             // adding gives an error near 0.25, and swapped channels do not match either. The
             // comparison needs two fresh engines given the same calls to render the same samples.
             std::vector<float> AL(4410, 0.25f), AR(4410, -0.25f);
             long done = 0;
             while (done < 4410)
             {
                 long count = std::min(100L, 4410 - done), more = 0;
                 adding.engine->SortieEchantillonsAdd(&AL[done], &AR[done], &count, &more);
                 // A call may deliver fewer than asked, 44 of the first 100 for example, so
                 // progress follows the returned count.
                 done += count;
             }
             double worst = 0.0;
             for (std::size_t i = 0; i < L.size(); ++i)
                 worst = std::max({worst, static_cast<double>(std::fabs(AL[i] - 0.25f - L[i])), static_cast<double>(std::fabs(AR[i] + 0.25f - R[i]))});
             EXPECT_GT(rms(L), 0.01);
             return worst;
         },
         0.0, 1e-6},
    };
    for (const Row& row : rows)
    {
        // The measurements run here and not while the table is built, so a failed expectation
        // inside one is reported under its row's name.
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.measure(), row.expected, row.tolerance);
    }
}
