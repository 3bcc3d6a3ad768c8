/*
 * Renders envelopes block by block and compares them with a closed-form model of one-pole
 * segments. Rig owns the envelope, its gate records and the trigger buffers that point at them; a
 * test sets times and gates, calls run, and gets back the samples and the state after each block.
 * coeff and segmentSamples predict how long a segment should take, and firstIndex finds where the
 * rendered curve reached its level. A fresh gate costs one silent block before the attack, which
 * the sample counts have to leave out.
 */
#include "CAdsr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// At 44100 Hz a block of 44 samples lasts just under 1 ms, so block counts in the tests read
// roughly as milliseconds.
constexpr long kN = 44;
constexpr long kG = 9;

// One envelope object driven the way the engine drives it: a gate record per voice as the
// trigger input, every output connected, one GestionAdsr per block.
struct Rig
{
    CAdsr env;
    ParamAdsr p;
    // The trigger buffers hold the addresses of these records, so a Rig must stay where it was
    // built: a copy would still point at the gates of the first one.
    GateRecord gates[CAdsr::kMaxVoices];
    BufferAudio trig[CAdsr::kMaxVoices];
    // Stays null for an unconnected voice. run dereferences it, so such a voice needs its output
    // set first.
    BufferAudio* out[CAdsr::kMaxVoices] = {};

    explicit Rig(long kind, float fs = 44100.0f, long voices = 32, bool connect = true)
    {
        // Init checks the block shape held in p, so these fields are filled before the call.
        p.voiceCount = voices;
        p.blockLength = kN;
        p.kind = kind;
        p.history = kG;
        EXPECT_EQ(env.Init(&p, CAdsr::kCodeVoiceCount, fs), 0);
        for (long v = 0; v < CAdsr::kMaxVoices; ++v)
        {
            trig[v].constant = 1;
            trig[v].kind = BufferAudio::kGates;
            trig[v].elements = &gates[v];
            env.SetAdrBufferTrigg(CAdsr::kInputTrigger, &trig[v], v, 12);
            if (connect)
                out[v] = env.GetAdrOutput(v);
        }
    }

    void times(long v, float attack, float decay, float release, float sustain)
    {
        p.voice = v;
        p.attackMs = attack;
        p.decayMs = decay;
        p.releaseMs = release;
        p.sustain = sustain;
        env.Parametrage(&p, CAdsr::kCodeTimes);
    }

    void gate(long v, int64_t g, bool retrigger = false)
    {
        gates[v].gate = g;
        gates[v].retrigger = retrigger ? 1 : 0;
    }

    // Renders blocks, appending voice v's current samples; the engine clears the retrigger
    // flag after every block.
    std::vector<float> run(long v, int blocks, std::vector<long>* states = nullptr)
    {
        std::vector<float> y;
        for (int b = 0; b < blocks; ++b)
        {
            env.GestionAdsr();
            // Copied out because the next block is rendered into the same buffer.
            y.insert(y.end(), out[v]->samples, out[v]->samples + kN);
            // The vector grows by one entry per block and is not cleared, so callers that reuse it
            // look at back().
            if (states)
                states->push_back(env.SortieEtat(v));
            for (auto& g : gates)
                g.retrigger = 0;
        }
        return y;
    }
};

// Per-sample step of a one-pole curve with a time constant of ms: 10 ms at 44100 Hz is 441 samples
// and gives about 0.002265.
double coeff(double ms, double fs) { return 1.0 - std::exp(-1.0 / (ms * fs / 1000.0)); }

// Samples an aimed one-pole segment needs to get from `from` past `end` while heading for
// `target`: the first n with |y_n - target| < |end - target|.
long segmentSamples(double from, double end, double target, double c)
{
    // log(1 - c) is minus one over the time constant in samples. From 0 to 0.999, aimed at 1.5
    // with 441 samples, ln(0.501 / 1.5) = -1.0966 gives 483.6, rounded up to 484.
    return static_cast<long>(std::ceil(std::log((end - target) / (from - target)) / std::log(1.0 - c)));
}

// Returns an index into the whole of y, not one relative to from, or -1 when nothing matches. A
// from of -1 becomes a huge size_t, so a failed earlier search ends in -1 as well.
long firstIndex(const std::vector<float>& y, size_t from, bool (*pred)(float, float), float ref)
{
    for (size_t i = from; i < y.size(); ++i)
        if (pred(y[i], ref))
            return static_cast<long>(i);
    return -1;
}
// Exact comparison works as a landmark because a finished segment lands on its level, be it 1, the
// sustain or 0, instead of creeping towards it.
bool equals(float a, float b) { return a == b; }
bool nonZero(float a, float) { return a != 0.0f; }
} // namespace

TEST(CAdsr, SegmentTimingsAndReleaseSwitch)
{
    struct Case
    {
        const char* name;
        long kind;
        float attack, decay, sustain;
        long releaseSwitch;
        double attackTc, decayTc, releaseTc;  // time constants the segments must run with
    };
    // With the switch off, the release times fit a tenth of the decay held between 3.5 and 50 ms:
    // 1000 gives 50, 300 gives 30 and 20 gives 3.5.
    const Case cases[] = {
        {"filter envelope", CAdsr::kFilterEnvelope, 10, 100, 0.5f, 1, 10, 100, 100},
        {"amplifier envelope", CAdsr::kAmplifierEnvelope, 10, 100, 0.5f, 1, 10, 100, 100},
        {"zero attack and short decay use the floors", CAdsr::kAmplifierEnvelope, 0, 1, 0.3f, 1, 0.3, 3.5, 3.5},
        {"switch off, decay 1000 ms: 50 ms release", CAdsr::kAmplifierEnvelope, 50, 1000, 0.2f, 0, 50, 1000, 50},
        {"switch off, decay 200 ms: 20 ms release", CAdsr::kAmplifierEnvelope, 5, 200, 0.6f, 0, 5, 200, 20},
        {"switch off, decay 20 ms: 3.5 ms release", CAdsr::kFilterEnvelope, 2, 20, 0.8f, 0, 2, 20, 3.5},
        {"long filter attack", CAdsr::kFilterEnvelope, 700, 300, 0.4f, 0, 700, 300, 30},
    };
    const double fs = 44100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig r(c.kind);
        r.env.ReleaseOn(c.releaseSwitch);
        r.times(3, c.attack, c.decay, c.decay, c.sustain);
        // The attack aims above 1 and is cut off at 1. The higher aim of the filter envelope makes
        // its attack shorter for the same time constant.
        const double factor = c.kind == CAdsr::kFilterEnvelope ? 1.5 : 1.05;

        r.gate(3, 1);
        // One block covers the silence, and eight time constants of attack and decay leave ample
        // time to settle at sustain.
        const long heldBlocks = 1 + static_cast<long>((8.0 * (c.attackTc + c.decayTc)) * fs / 1000.0 / kN);
        auto y = r.run(3, static_cast<int>(heldBlocks));
        ASSERT_EQ(r.env.SortieEtat(3), CAdsr::kSustain);

        // One silent block, then the attack.
        for (long i = 0; i < kN; ++i)
            ASSERT_EQ(y[i], 0.0f);
        const long start = firstIndex(y, 0, nonZero, 0);
        ASSERT_EQ(start, kN);
        // From 0 the first step is the coefficient times the distance to the aim: about 0.0034 for
        // 10 ms and 1.5.
        EXPECT_NEAR(y[start], coeff(std::max(c.attackTc, 0.3), fs) * factor, 1e-6);

        const long peakAt = firstIndex(y, start, equals, 1.0f);
        const long attackLen = peakAt - start + 1;
        // A segment ends once it is within 0.001 of its level, hence 0.999 here.
        const long attackModel = segmentSamples(0.0, 1.0 - 0.001, factor, coeff(c.attackTc, fs));
        EXPECT_NEAR(attackLen, attackModel, 1);
        // The aimed target sets the attack's length in time constants.
        const double inTc = attackLen / (c.attackTc * fs / 1000.0);
        // At 0.3 ms one sample is about 0.076 time constants, more than the tolerance, so the
        // ratio is checked on longer attacks.
        if (c.attackTc * fs / 1000.0 > 40)
        {
            EXPECT_NEAR(inTc, c.kind == CAdsr::kFilterEnvelope ? 1.10 : 3.02, 0.03);
        }

        const long sustainAt = firstIndex(y, peakAt + 1, equals, c.sustain);
        ASSERT_GT(sustainAt, 0);
        // The decay aims 0.2 below sustain and stops 0.001 above it. From 1 to 0.5 that is
        // -ln(0.201 / 0.7), about 1.25 time constants.
        const long decayModel = segmentSamples(1.0, c.sustain + 0.001, c.sustain - 0.2, coeff(c.decayTc, fs));
        EXPECT_NEAR(sustainAt - peakAt, decayModel, 1);
        for (size_t i = sustainAt; i < y.size(); ++i)
            ASSERT_EQ(y[i], c.sustain);

        r.gate(3, 0);
        const long relBlocks = 2 + static_cast<long>(6.0 * c.releaseTc * fs / 1000.0 / kN);
        std::vector<long> states;
        auto rel = r.run(3, static_cast<int>(relBlocks), &states);
        EXPECT_EQ(states.back(), CAdsr::kFinished);
        const long zeroAt = firstIndex(rel, 0, equals, 0.0f);
        const long releaseModel = segmentSamples(c.sustain, 0.001, -0.2, coeff(c.releaseTc, fs));
        // The release begins with the first sample after the gate drops, with no silent block, so
        // the index plus one is its length.
        EXPECT_NEAR(zeroAt + 1, releaseModel, 1);
    }
}

TEST(CAdsr, StateSequenceWithHoldAndPedal)
{
    struct Case
    {
        const char* name;
        float release;   // negative holds
        bool pedal;
    };
    const Case cases[] = {{"plain", 100, false}, {"negative release holds", -28000, false}, {"hold pedal", 100, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig r(CAdsr::kAmplifierEnvelope);
        // A 0.3 ms attack needs about 3.02 * 13.2 = 40 samples, which fits into one block of 44.
        r.times(0, 0.3f, 10, c.release, 0.5f);
        r.env.HoldPedal(c.pedal ? 1 : 0);
        EXPECT_EQ(r.env.SortieEtat(0), CAdsr::kIdle);

        std::vector<long> states;
        r.gate(0, 1);
        r.run(0, 1, &states);
        EXPECT_EQ(states.back(), CAdsr::kAttack);  // was 65, moved on after its silent block
        r.run(0, 1, &states);
        EXPECT_EQ(states.back(), CAdsr::kDecay);   // the shortest attack ends inside the block
        r.run(0, 20, &states);
        // A held note reports kReleased once it has settled at sustain, even while its gate is
        // still on.
        const long held = c.release < 0 || c.pedal ? CAdsr::kReleased : CAdsr::kSustain;
        EXPECT_EQ(states.back(), held);

        r.gate(0, 0);
        // Forty blocks are about 40 ms, while a 100 ms release from 0.5 would need about 125 ms.
        // The plain case therefore relies on a shorter release than the one passed to times.
        auto y = r.run(0, 40, &states);
        if (c.release < 0 || c.pedal)
        {
            EXPECT_EQ(states.back(), CAdsr::kReleased);
            EXPECT_EQ(y.back(), 0.5f);
        }
        else
        {
            EXPECT_EQ(states.back(), CAdsr::kFinished);
            EXPECT_EQ(y.back(), 0.0f);
        }
        if (c.pedal)
        {
            // Pedal up: the note releases with no further gate change.
            r.env.HoldPedal(0);
            r.run(0, 40, &states);
            EXPECT_EQ(states.back(), CAdsr::kFinished);
        }
        if (c.release < 0)
        {
            // Toggling the release switch drops every holding flag.
            r.env.ReleaseOn(0);
            r.run(0, 40, &states);
            EXPECT_EQ(states.back(), CAdsr::kFinished);
        }
    }
}

TEST(CAdsr, PedalReleasesAKeyStillHeldAtSustain)
{
    Rig r(CAdsr::kFilterEnvelope);
    r.times(1, 1, 10, 100, 0.7f);
    r.env.HoldPedal(1);
    r.gate(1, 1);
    std::vector<long> states;
    r.run(1, 20, &states);
    EXPECT_EQ(states.back(), CAdsr::kReleased);
    // The gate stays at 1, so the pedal change alone starts the release.
    r.env.HoldPedal(0);
    auto y = r.run(1, 60, &states);
    EXPECT_EQ(states.back(), CAdsr::kFinished);
    EXPECT_LT(y[0], 0.7f);
}

TEST(CAdsr, RetriggerAttacksTowardsRaisedPeak)
{
    Rig r(CAdsr::kAmplifierEnvelope);
    // With sustain at 1 the level already sits at the normal peak, so the retriggered attack has
    // somewhere to go only because its peak is raised.
    r.times(2, 5, 50, 50, 1.0f);
    r.gate(2, 1);
    r.run(2, 40);
    ASSERT_EQ(r.env.SortieEnveloppeAdsr(2), 1.0f);

    r.gate(2, 1, true);
    std::vector<long> states;
    auto y = r.run(2, 1, &states);
    EXPECT_EQ(states[0], CAdsr::kAttack);  // no silent block when retriggered
    EXPECT_GT(y[0], 1.0f);
    y = r.run(2, 60, &states);
    float top = 0;
    for (float v : y)
        top = std::max(top, v);
    EXPECT_EQ(top, 1.45f);
    EXPECT_EQ(y.back(), 1.0f);
    EXPECT_EQ(states.back(), CAdsr::kSustain);
}

TEST(CAdsr, ZeroSustainStaysActiveAndReleasesAtOnce)
{
    Rig r(CAdsr::kAmplifierEnvelope);
    r.times(0, 1, 5, 500, 0.0f);
    r.gate(0, 1);
    std::vector<long> states;
    auto y = r.run(0, 30, &states);
    // Zero output does not end a note: the voice stays in kSustain until its gate drops.
    EXPECT_EQ(states.back(), CAdsr::kSustain);
    EXPECT_EQ(y.back(), 0.0f);
    r.gate(0, 0);
    y = r.run(0, 1, &states);
    // Nothing is left to fade, so one block is enough despite the 500 ms release.
    EXPECT_EQ(states.back(), CAdsr::kFinished);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
}

TEST(CAdsr, ModulationOfSustainAttackAndDecay)
{
    // Sources are read once per block, from their first current sample.
    float storage[kG + kN] = {};
    BufferAudio src;
    src.constant = 1;
    // The history samples come first in storage, so samples[-kG] is its first element.
    src.samples = storage + kG;
    src.history = kG;
    src.length = kN;
    const double fs = 44100.0;

    {
        SCOPED_TRACE("sustain scales by 1 + sum");
        Rig r(CAdsr::kAmplifierEnvelope);
        r.times(0, 1, 5, 5, 0.4f);
        ASSERT_EQ(r.env.SetAdrModulation(CAdsr::kModSustain, &src, 0, 19), 0);
        // 0.4 * (1 + 0.5) = 0.6; later a source of 1 gives 0.8 and a source of 0 brings the target
        // back to 0.4.
        src.samples[0] = 0.5f;
        r.gate(0, 1);
        auto y = r.run(0, 20);
        EXPECT_FLOAT_EQ(y.back(), 0.6f);
        // A raised sustain is followed at once, a lowered one is glided to.
        src.samples[0] = 1.0f;
        y = r.run(0, 1);
        EXPECT_FLOAT_EQ(y[0], 0.8f);
        src.samples[0] = 0.0f;
        y = r.run(0, 1);
        EXPECT_GT(y[0], 0.4f);
        EXPECT_LT(y[0], 0.8f);
    }
    {
        SCOPED_TRACE("attack adds 1000 ms per unit");
        Rig r(CAdsr::kFilterEnvelope);
        r.times(0, 10, 100, 100, 0.5f);
        r.env.SetAdrModulation(CAdsr::kModAttack, &src, 0, 20);
        src.samples[0] = 0.02f;  // 10 + 20 ms
        r.gate(0, 1);
        auto y = r.run(0, 60);
        const long peakAt = firstIndex(y, 0, equals, 1.0f);
        // Subtracting kN drops the silent block, and adding 1 turns the index into a count.
        EXPECT_NEAR(peakAt - kN + 1, segmentSamples(0, 0.999, 1.5, coeff(30, fs)), 1);
    }
    {
        SCOPED_TRACE("decay adds 5000 ms per unit, down to 1 ms");
        Rig r(CAdsr::kAmplifierEnvelope);
        r.times(0, 0, 2, 2, 0.0f);
        r.env.SetAdrModulation(CAdsr::kModDecay, &src, 0, 21);
        // 2 - 5000 ms is far below zero, so the 1 ms lower bound applies.
        src.samples[0] = -1.0f;
        r.gate(0, 1);
        auto y = r.run(0, 6);
        const long peakAt = firstIndex(y, 0, equals, 1.0f);
        const long zeroAt = firstIndex(y, peakAt, equals, 0.0f);
        EXPECT_NEAR(zeroAt - peakAt, segmentSamples(1.0, 0.001, -0.2, coeff(1.0, fs)), 1);
        // The fall takes about 79 samples at 1 ms and about 276 at 3.5 ms, so this rules out the
        // floor that applies to an unmodulated decay.
        EXPECT_LT(zeroAt - peakAt, segmentSamples(1.0, 0.001, -0.2, coeff(3.5, fs)) - 5);
    }
}

TEST(CAdsr, ModulationSlotsAreCountedAndFreedByKey)
{
    Rig r(CAdsr::kAmplifierEnvelope);
    BufferAudio src;
    for (long k : {CAdsr::kModSustain, CAdsr::kModAttack, CAdsr::kModDecay, CAdsr::kModLevel})
    {
        SCOPED_TRACE(k);
        // Keys 30 and 31 take three slots each, which fills the six this voice has for one kind of
        // modulation.
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(r.env.SetAdrModulation(k, &src, 4, s < 3 ? 30 : 31), 0);
        EXPECT_EQ(r.env.SetAdrModulation(k, &src, 4, 32), 1);
        // The slots of key 31 stay taken, so exactly three more sources fit afterwards.
        r.env.LibereAdrModulation(k, 4, 30);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(r.env.SetAdrModulation(k, &src, 4, 33), 0);
        EXPECT_EQ(r.env.SetAdrModulation(k, &src, 4, 33), 1);
    }
    EXPECT_EQ(r.env.SetAdrModulation(6, &src, 4, 1), 1);
    EXPECT_EQ(r.env.SetAdrModulation(CAdsr::kModAttack, &src, 32, 1), 1);
}

TEST(CAdsr, WithoutConsumerNothingRendersAndBuffersClearOnce)
{
    Rig r(CAdsr::kAmplifierEnvelope, 44100.0f, 32, false);
    EXPECT_EQ(r.env.OnOff(), 0);
    r.times(0, 1, 10, 10, 0.5f);
    r.gate(0, 1);
    // No output has been taken, so even the gated voice must stay idle through these blocks.
    r.env.GestionAdsr();
    r.env.GestionAdsr();
    for (long v = 0; v < 32; ++v)
        EXPECT_EQ(r.env.SortieEtat(v), CAdsr::kIdle);

    BufferAudio* o = r.env.GetAdrOutput(0);
    // The constructor left this pointer null, and run reads the samples through it.
    r.out[0] = o;
    auto y = r.run(0, 4);
    EXPECT_GT(y.back(), 0.0f);
    // Giving the output back idles the voice at once, but the samples are cleared by the next
    // block.
    r.env.LibereAdrOutput(0);
    EXPECT_EQ(r.env.OnOff(), 0);
    EXPECT_EQ(r.env.SortieEtat(0), CAdsr::kIdle);
    r.env.GestionAdsr();
    for (long i = -kG; i < kN; ++i)
        EXPECT_EQ(o->samples[i], 0.0f);
}

TEST(CAdsr, FinishedVoiceReadsSilentUntilIdle)
{
    Rig r(CAdsr::kFilterEnvelope);
    r.times(0, 1, 5, 5, 1.0f);
    r.gate(0, 1);
    r.run(0, 10);
    r.gate(0, 0);
    std::vector<long> states;
    r.run(0, 20, &states);
    // The voice stays in this state, with silent samples, until the idle code is sent below.
    ASSERT_EQ(states.back(), CAdsr::kFinished);
    for (long i = 0; i < kN; ++i)
        EXPECT_EQ(r.out[0]->samples[i], 0.0f);

    // The engine idles the voice; the next block refills its whole buffer with zeros.
    r.p.voice = 0;
    r.env.Parametrage(&r.p, CAdsr::kCodeVoiceIdle);
    r.run(0, 1, &states);
    EXPECT_EQ(states.back(), CAdsr::kIdle);
    for (long i = -kG; i < kN; ++i)
        EXPECT_EQ(r.out[0]->samples[i], 0.0f);
}

TEST(CAdsr, HistoryCarriesTheEndOfThePreviousBlock)
{
    Rig r(CAdsr::kAmplifierEnvelope);
    r.times(0, 20, 100, 100, 0.5f);
    r.gate(0, 1);
    auto prev = r.run(0, 3);
    r.run(0, 1);
    // prev holds three blocks, 132 samples, so samples[-9] must equal prev[123] and samples[-1]
    // must equal prev[131].
    for (long j = 0; j < kG; ++j)
        EXPECT_EQ(r.out[0]->samples[j - kG], prev[prev.size() - kG + j]);
}

TEST(CAdsr, SampleRateChangeRescalesEveryTime)
{
    // The short release follows the new rate like the attack and decay do.
    for (float fs : {44100.0f, 88200.0f, 22050.0f})
    {
        SCOPED_TRACE(fs);
        Rig r(CAdsr::kAmplifierEnvelope);
        r.times(0, 10, 200, 200, 0.5f);
        r.env.ReleaseOn(0);
        // The rate changes after the times were set, so times already given must be converted
        // again: 10 ms is 441 samples at 44100 Hz but 882 at 88200 Hz.
        r.env.ChgtFreq(fs);
        r.gate(0, 1);
        auto y = r.run(0, static_cast<int>(1.0 * fs / kN));
        const long peakAt = firstIndex(y, 0, equals, 1.0f);
        EXPECT_NEAR(peakAt - kN + 1, segmentSamples(0, 0.999, 1.05, coeff(10, fs)), 1);
        r.gate(0, 0);
        auto rel = r.run(0, static_cast<int>(0.5 * fs / kN));
        const long zeroAt = firstIndex(rel, 0, equals, 0.0f);
        // With the switch off, the 200 ms decay gives a 20 ms release.
        EXPECT_NEAR(zeroAt + 1, segmentSamples(0.5, 0.001, -0.2, coeff(20, fs)), 1);
    }
}

TEST(CAdsr, NonFiniteSettingsDoNotStickTheVoice)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Rig r(CAdsr::kAmplifierEnvelope);
    float storage[kG + kN] = {};
    BufferAudio src;
    src.samples = storage + kG;
    src.samples[0] = nan;
    r.env.SetAdrModulation(CAdsr::kModDecay, &src, 0, 1);
    // Taken literally, an infinite decay would not reach sustain. The checks ask for finite
    // samples and normal progress through the states, without fixing which values replace the bad
    // ones.
    r.times(0, nan, inf, 10, nan);
    r.gate(0, 1);
    std::vector<long> states;
    auto y = r.run(0, 10, &states);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(states.back(), CAdsr::kSustain);
    r.gate(0, 0);
    r.run(0, 10, &states);
    EXPECT_EQ(states.back(), CAdsr::kFinished);
}

TEST(CAdsr, VoicesAboveTheCountRenderUntilTheyFinish)
{
    Rig r(CAdsr::kAmplifierEnvelope);
    r.times(10, 1, 10, 10, 0.5f);
    r.gate(10, 1);
    r.run(10, 20);
    EXPECT_EQ(r.env.SortieEtat(10), CAdsr::kSustain);

    r.p.voiceCount = 4;
    r.env.Parametrage(&r.p, CAdsr::kCodeVoiceCount);
    r.gate(20, 1);  // idle and above the count: never looked at
    // Voice 10 lies above the new count but is still sounding, so its gate drop must be noticed
    // and its release rendered to the end.
    r.gate(10, 0);
    r.run(10, 20);
    EXPECT_EQ(r.env.SortieEtat(10), CAdsr::kFinished);
    EXPECT_EQ(r.env.SortieEtat(20), CAdsr::kIdle);
}

TEST(CAdsr, GateOffMidAttackReleasesFromTheCurrentLevel)
{
    Rig r(CAdsr::kAmplifierEnvelope);
    r.times(0, 50, 100, 100, 0.5f);
    r.gate(0, 1);
    auto y = r.run(0, 4);
    const float reached = y.back();
    // Three blocks of attack are 132 samples of a 2205-sample time constant, so the level is about
    // 1.05 * 0.058 = 0.061, just above this bound.
    ASSERT_GT(reached, 0.05f);
    ASSERT_LT(reached, 0.9f);
    r.gate(0, 0);
    std::vector<long> states;
    auto rel = r.run(0, 1, &states);
    EXPECT_EQ(states[0], CAdsr::kReleased);
    EXPECT_LT(rel[0], reached);
    // One small step down shows that the release starts from the level reached, not from the
    // sustain of 0.5.
    EXPECT_GT(rel[0], 0.9f * reached);
    r.run(0, 60, &states);
    EXPECT_EQ(states.back(), CAdsr::kFinished);
}

TEST(CAdsr, InitRefusesBlockShapesItCannotHold)
{
    struct Case
    {
        const char* name;
        int64_t n, g;
        long expected;
    };
    // History is the tail of the previous block, so it cannot be longer than one block.
    const Case cases[] = {{"engine shape", 44, 9, 0}, {"no history", 44, 0, 0}, {"empty block", 0, 9, 1},
                          {"history longer than the block", 8, 9, 1}, {"negative history", 44, -1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAdsr env;
        ParamAdsr p;
        p.blockLength = c.n;
        p.history = c.g;
        EXPECT_EQ(env.Init(&p, CAdsr::kCodeVoiceCount, 44100.0f), c.expected);
        if (c.expected == 0)
        {
            BufferAudio* o = env.GetAdrOutput(0);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->history, c.g);
            EXPECT_EQ(o->length, c.n);
        }
    }
}
