/*
 * Drives CSuperMixe block by block and compares its output buffers with gains, chain sums,
 * histories and overload flags worked out by hand. The tests hand the mixer pointers to Source
 * buffers, change its settings by filling a ParamSuperMixe and passing it to Parametrage with a
 * code, then call GestionSuperMixe and read the BufferAudio obtained from GetAdrOutput. Init has
 * to come first, and a channel is rendered only while it or the head of its chain has a user,
 * which GetAdrOutput adds and LibereAdrOutput removes. Level changes mostly glide, so checks of
 * settled values run many blocks first.
 */
#include "CSuperMixe.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr long kN = 44;
// Shorter than kN, so the whole history of an output comes from the one block before it. The
// history test relies on this when it indexes previous[kN - k] for k up to 9.
constexpr long kG = 9;
constexpr float kFs = 44100.0f;

// A module output as another module would own it: G history samples, then N current ones.
struct Source
{
    // The sample pointer is set past the history, so samples[-kG] to samples[-1] can be read. It
    // points into this object's own vector, so a copied Source would still refer to the data of
    // the first one. Vectors of sources therefore hold unique_ptr, which also keeps the address of
    // buffer fixed while the mixer uses it.
    explicit Source(int64_t constant = 0) : data(kG + kN, 0.0f)
    {
        buffer.constant = constant;
        buffer.samples = data.data() + kG;
        buffer.history = kG;
        buffer.length = kN;
    }
    void fill(float v) { std::fill(data.begin(), data.end(), v); }
    std::vector<float> data;
    BufferAudio buffer;
};

// Copies the current block without its history. The mixer writes the next block into the same
// buffer, so values to be compared across blocks must be taken out first.
std::vector<float> current(const BufferAudio* b)
{
    return std::vector<float>(b->samples, b->samples + b->length);
}

class Mixer : public ::testing::Test
{
protected:
    // A failed ASSERT in here makes GoogleTest skip the test body, so no test runs on a mixer that
    // refused Init.
    void SetUp() override
    {
        record.voiceCount = 32;
        record.blockLength = kN;
        record.history = kG;
        ASSERT_EQ(mixer.Init(&record, CSuperMixe::kInit, kFs), 0);
        // The engine's chains: 1..4 add into channel 0, 6 adds into channel 5.
        for (long c : {1, 2, 3, 4, 6})
            set(CSuperMixe::kAddToPrevious, c, 0, [](ParamSuperMixe& r) { r.addToPrevious = 1; });
    }

    // The one record is reused for every call, so fields written by earlier calls keep their
    // values; the code tells Parametrage which of them to apply. The chain, shaper and voice count
    // settings are passed with voice 0 although the tests then observe other voices too.
    template <typename F> void set(long code, long channel, long voice, F f)
    {
        record.channel = channel;
        record.voice = voice;
        f(record);
        mixer.Parametrage(&record, code);
    }
    void level(long channel, long voice, float l)
    {
        set(CSuperMixe::kLevel, channel, voice, [l](ParamSuperMixe& r) { r.level = l; });
    }
    void state(long voice, int64_t s)
    {
        set(CSuperMixe::kVoiceState, 0, voice, [s](ParamSuperMixe& r) { r.voiceState = s; });
    }
    // With 44 samples at 44100 Hz a block lasts about 1 ms, so 100 blocks span some 50 of the 2 ms
    // time constants in use after Init.
    void blocks(int n)
    {
        for (int i = 0; i < n; ++i)
            mixer.GestionSuperMixe();
    }

    ParamSuperMixe record;
    CSuperMixe mixer;
};
} // namespace

TEST_F(Mixer, SettledGainIsLevelTimesTenToTwiceTheModulationSum)
{
    struct Case
    {
        const char* name;
        float level;
        std::vector<float> slots;  // first samples of the attached modulation sources
        double gain;
    };
    const Case cases[] = {
        {"no modulation", 0.8f, {}, 0.8},
        {"one slot at 0.25", 1.0f, {0.25f}, std::pow(10.0, 0.5)},
        {"two slots add", 0.5f, {0.3f, -0.1f}, 0.5 * std::pow(10.0, 0.4)},
        {"+1.1 is the top", 1.0f, {1.1f}, std::pow(10.0, 2.2)},
        {"beyond +1.1 held", 1.0f, {0.9f, 0.9f}, std::pow(10.0, 2.2)},
        {"-1.1 and below held", 2.0f, {-3.0f}, 2.0 * std::pow(10.0, -2.2)},
        {"six slots", 1.0f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, -0.2f}, std::pow(10.0, 0.6)},
        {"negative level gives silence", -0.5f, {}, 0.0},
    };
    Source in;
    in.fill(0.25f);
    BufferAudio* out = mixer.GetAdrOutput(0, 3);
    mixer.SetAdrBufferInput(0, &in.buffer, 3);
    state(3, CSuperMixe::kPlaying);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Source>> mods;
        for (float s : c.slots)
        {
            // Constant 1 marks the source as block-constant, so setting its first sample is
            // enough; the others stay at 0.
            mods.push_back(std::make_unique<Source>(1));
            mods.back()->buffer.samples[0] = s;
            ASSERT_EQ(mixer.SetAdrBufferModulation(0, &mods.back()->buffer, 3, 40 + mods.size()), 0);
        }
        level(0, 3, c.level);
        blocks(150);
        // The tolerance is absolute for small outputs and relative above 1: at 10^2.2 = 158.5 the
        // output is about 39.6 and may be off by 0.004.
        for (float v : current(out))
            ASSERT_NEAR(v, 0.25 * c.gain, 1e-4 * std::max(1.0, 0.25 * c.gain));
        // Keys start at 41 because size() was read after the push. The slots must be freed before
        // mods goes out of scope, or the mixer would keep pointers to destroyed buffers and add
        // these offsets to the next case.
        for (size_t k = 0; k < mods.size(); ++k)
            mixer.LibereAdrMod(0, 3, 41 + k);
    }
}

// Each case builds its own mixer, since a rate change would carry over to the next one. The time
// constant is 2 ms after Init and 5 ms once ChgtFreq has been called, even when the rate it gets
// is the one already in use.
TEST_F(Mixer, LevelRampsAreSmoothOnePolesWithTheirTimeConstant)
{
    struct Case
    {
        const char* name;
        float rateChange;   // 0: none after Init
        double timeConstantMs;
    };
    const Case cases[] = {{"after Init", 0.0f, 2.0},
                          {"after a rate change", 44100.0f, 5.0},
                          {"after a change to 96 kHz", 96000.0f, 5.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSuperMixe m;
        ParamSuperMixe r;
        ASSERT_EQ(m.Init(&r, CSuperMixe::kInit, kFs), 0);
        double fs = kFs;
        if (c.rateChange > 0)
        {
            m.ChgtFreq(c.rateChange);
            fs = c.rateChange;
        }
        Source in;
        in.fill(1.0f);
        BufferAudio* out = m.GetAdrOutput(2, 0);
        m.SetAdrBufferInput(2, &in.buffer, 0);
        r.voice = 0;
        r.voiceState = CSuperMixe::kPlaying;
        m.Parametrage(&r, CSuperMixe::kVoiceState);
        r.channel = 2;
        r.level = 1.0f;
        m.Parametrage(&r, CSuperMixe::kLevel);

        std::vector<float> y;
        for (int b = 0; b < 600; ++b)
        {
            m.GestionSuperMixe();
            const auto blk = current(out);
            y.insert(y.end(), blk.begin(), blk.end());
        }
        // Time to 1 - 1/e of the way, and the largest step anywhere (block edges included).
        size_t cross = 0;
        while (cross < y.size() && y[cross] < 1.0 - std::exp(-1.0))
            ++cross;
        // In samples this gives 2 * 44.1 = 88.2, 5 * 44.1 = 220.5 and 5 * 96 = 480. A one-pole
        // covers 1 - 1/e of its way in one time constant, so the crossing index should land there
        // within 1.5 samples.
        const double expected = c.timeConstantMs * fs / 1000.0;
        EXPECT_NEAR(static_cast<double>(cross), expected, 1.5);
        // Starts with y[0], the step up from silence. A one-pole going from 0 to 1 takes its
        // largest step first, k * (1 - 0), so no later step may exceed the ramp coefficient; the
        // factor 1.0001 allows for rounding.
        double maxStep = y[0];
        for (size_t i = 1; i < y.size(); ++i)
            maxStep = std::max(maxStep, static_cast<double>(y[i] - y[i - 1]));
        EXPECT_LE(maxStep, m.GetRampCoefficient() * 1.0001);
        EXPECT_EQ(y.back(), 1.0f);  // ends exactly on the target
        EXPECT_EQ(m.GetLevelInForce(2, 0), 1.0f);
    }
}

// The cases depend on their order, each starting from the level the one before settled on: 0.5 to
// 0.50009 is a change of 0.00009 and jumps, 0.50009 to 0.5003 is 0.00021 and ramps, and 0.5003 to
// 0 is large yet takes effect within one block.
TEST_F(Mixer, ZeroLevelClearsAtOnceAndTinyChangesJump)
{
    Source in;
    in.fill(0.5f);
    BufferAudio* out = mixer.GetAdrOutput(0, 0);
    mixer.SetAdrBufferInput(0, &in.buffer, 0);
    state(0, CSuperMixe::kPlaying);
    level(0, 0, 0.5f);
    blocks(100);
    ASSERT_EQ(out->samples[0], 0.25f);

    struct Case
    {
        const char* name;
        float newLevel;
        bool jumps;
    };
    const Case cases[] = {{"change under 1e-4 jumps", 0.50009f, true},
                          {"change of 2e-4 ramps", 0.5003f, false},
                          {"exactly zero clears", 0.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        level(0, 0, c.newLevel);
        blocks(1);
        const float target = 0.5f * c.newLevel;
        if (c.jumps)
        {
            for (float v : current(out))
                ASSERT_EQ(v, target);
        }
        else
        {
            // The first sample has moved only the fraction k of the way.
            EXPECT_GT(out->samples[0], 0.5f * 0.50009f);
            // With a 2 ms time constant k is about 0.011, so a bound of 0.02 leaves room for the
            // first ramp step and still rejects a jump to the target.
            EXPECT_LT(out->samples[0], 0.5f * (0.50009f + 0.02f * 0.00021f));
        }
        blocks(100);
    }
    // A zero level does not touch the level in force: the way back up starts where it was.
    EXPECT_NEAR(mixer.GetLevelInForce(0, 0), 0.5003f, 1e-5f);
}

TEST_F(Mixer, ChainsSumIntoTheirHeadAndKeepTheirOwnOutputs)
{
    Source a, b, n3, noise, ext;
    for (size_t i = 0; i < a.data.size(); ++i)
    {
        a.data[i] = 0.1f * i;
        b.data[i] = -0.05f * i;
    }
    n3.fill(0.4f);
    noise.fill(-0.3f);
    ext.fill(0.2f);

    const long v = 7;
    state(v, CSuperMixe::kPlaying);
    BufferAudio* mix = mixer.GetAdrOutput(0, v);
    BufferAudio* modMix = mixer.GetAdrOutput(5, v);
    // Taking the output and releasing it at once leaves channel 1 without a user of its own. It is
    // still rendered because channel 0, the head of its chain, has one, and the pointer goes on
    // showing its separate output.
    const BufferAudio* own1 = mixer.GetAdrOutput(1, v);  // read only, as a probe
    mixer.LibereAdrOutput(1, v);
    mixer.SetAdrBufferInput(0, &a.buffer, v);
    mixer.SetAdrBufferInput(1, &b.buffer, v);
    mixer.SetAdrBufferInput(4, &ext.buffer, v);
    mixer.SetAdrBufferInput(5, &n3.buffer, v);
    mixer.SetAdrBufferInput(6, &noise.buffer, v);
    level(0, v, 1.0f);
    level(1, v, 0.5f);
    level(4, v, 0.25f);
    level(5, v, 0.75f);
    level(6, v, 0.25f);
    blocks(200);

    for (long i = 0; i < kN; ++i)
    {
        SCOPED_TRACE(i);
        // At i = 0 the inputs are 0.9 and -0.45, as nine history samples come before them, so the
        // sum is 0.9 - 0.225 + 0.05 = 0.725. The 0.05 is channel 4, 0.25 * 0.2.
        EXPECT_NEAR(mix->samples[i], a.buffer.samples[i] + 0.5f * b.buffer.samples[i] + 0.05f, 1e-5);
        EXPECT_NEAR(own1->samples[i], 0.5f * b.buffer.samples[i], 1e-6);
        EXPECT_NEAR(modMix->samples[i], 0.75f * 0.4f - 0.25f * 0.3f, 1e-6);
    }
    EXPECT_EQ(mix->constant, 0);

    // Channel 1 leaves the chain: it heads channels 1 to 4 now, and nobody listens to them.
    set(CSuperMixe::kAddToPrevious, 1, 0, [](ParamSuperMixe& r) { r.addToPrevious = 0; });
    blocks(1);
    for (long i = 0; i < kN; ++i)
        EXPECT_EQ(mix->samples[i], a.buffer.samples[i]);

    // A silent head marks the sum block-constant; a per-sample member makes it per-sample again.
    level(0, v, 0.0f);
    // Channel 4 has to be silenced too: it returns to the sum when channel 1 rejoins the chain,
    // and its 0.05 would upset the last expectation.
    level(4, v, 0.0f);
    blocks(1);
    EXPECT_EQ(mix->constant, 1);
    for (float s : current(mix))
        EXPECT_EQ(s, 0.0f);
    set(CSuperMixe::kAddToPrevious, 1, 0, [](ParamSuperMixe& r) { r.addToPrevious = 1; });
    blocks(1);
    EXPECT_EQ(mix->constant, 0);
    // b holds -0.05 * 14 = -0.7 here, so the sum is -0.35. One block is enough because channel 1
    // comes back with its level of 0.5 already in force and has no ramp to run.
    EXPECT_NEAR(mix->samples[5], 0.5f * b.buffer.samples[5], 1e-6);
}

// Gliding voices are rendered side by side in groups; each must still get exactly its own
// input, level, modulation, shaper and chain sum, as when it plays alone.
TEST(MixerGroups, VoicesGlidingTogetherMatchEachVoiceAlone)
{
    constexpr long kPlayed = 11;  // a full group and a part one
    struct Rig
    {
        CSuperMixe mixer;
        ParamSuperMixe r;
        std::vector<std::unique_ptr<Source>> inputs, mods;
        std::vector<BufferAudio*> sums, own1;
    };
    // A modulation that moves every block keeps channel 0 gliding; channel 1 joins the chain
    // through its shaper, settled for some voices and gliding towards a new level for others.
    auto make = [](Rig& k, std::vector<long> voices) {
        k.r.blockLength = kN;
        k.r.history = kG;
        ASSERT_EQ(k.mixer.Init(&k.r, CSuperMixe::kInit, kFs), 0);
        k.r.channel = 1;
        k.r.addToPrevious = 1;
        k.mixer.Parametrage(&k.r, CSuperMixe::kAddToPrevious);
        k.r.waveShaper = 1;
        k.mixer.Parametrage(&k.r, CSuperMixe::kWaveShaper);
        k.sums.assign(kPlayed, nullptr);
        k.own1.assign(kPlayed, nullptr);
        // Sized for all voices even in a rig that plays one, so the same v indexes both kinds of
        // rig. Entries of voices that are not played stay null.
        k.mods.resize(kPlayed);
        for (long v : voices)
        {
            k.sums[v] = k.mixer.GetAdrOutput(0, v);
            k.own1[v] = k.mixer.GetAdrOutput(1, v);
            for (long c = 0; c < 2; ++c)
            {
                k.inputs.push_back(std::make_unique<Source>());
                // Within a channel the frequency differs from voice to voice, as does the level
                // below, so a mix-up of voices inside a group would change the result.
                for (size_t i = 0; i < k.inputs.back()->data.size(); ++i)
                    k.inputs.back()->data[i] = std::sin(0.1f * (v + 1) * (c + 1) * i);
                k.mixer.SetAdrBufferInput(c, &k.inputs.back()->buffer, v);
                k.r.channel = c;
                k.r.voice = v;
                k.r.level = 0.2f + 0.05f * v + 0.3f * c;
                k.mixer.Parametrage(&k.r, CSuperMixe::kLevel);
            }
            k.mods[v] = std::make_unique<Source>(1);
            k.mixer.SetAdrBufferModulation(0, &k.mods[v]->buffer, v, 9);
            k.r.voice = v;
            k.r.voiceState = CSuperMixe::kPlaying;
            k.mixer.Parametrage(&k.r, CSuperMixe::kVoiceState);
        }
    };
    Rig together;
    std::vector<long> all;
    for (long v = 0; v < kPlayed; ++v)
        all.push_back(v);
    make(together, all);
    std::vector<std::unique_ptr<Rig>> alone;
    for (long v = 0; v < kPlayed; ++v)
    {
        alone.push_back(std::make_unique<Rig>());
        make(*alone.back(), {v});
    }

    for (int b = 0; b < 40; ++b)
    {
        for (long v = 0; v < kPlayed; ++v)
        {
            // The sum swings within 0.3 either way, which moves the gain factor between 10^-0.6 =
            // 0.25 and 10^0.6 = 3.98. Both rigs must get the same value before either renders the
            // block.
            const float m = 0.3f * std::sin(0.7f * b + v);
            together.mods[v]->buffer.samples[0] = m;
            alone[v]->mods[v]->buffer.samples[0] = m;
            if (b == 10 && v % 3 == 0)
            {
                // A new level for channel 1 in some voices only.
                for (Rig* k : {&together, alone[v].get()})
                {
                    k->r.channel = 1;
                    k->r.voice = v;
                    k->r.level = 0.9f;
                    k->mixer.Parametrage(&k->r, CSuperMixe::kLevel);
                }
            }
        }
        together.mixer.GestionSuperMixe();
        for (long v = 0; v < kPlayed; ++v)
        {
            alone[v]->mixer.GestionSuperMixe();
            SCOPED_TRACE(::testing::Message() << "block " << b << " voice " << v);
            // Compared without tolerance: rendering a voice in a group has to give exactly the
            // same floats as rendering it alone, so both ways must round alike.
            ASSERT_EQ(current(together.sums[v]), current(alone[v]->sums[v]));
            ASSERT_EQ(current(together.own1[v]), current(alone[v]->own1[v]));
            ASSERT_EQ(together.mixer.GetLevelInForce(0, v), alone[v]->mixer.GetLevelInForce(0, v));
        }
    }
}

// The first 100 blocks run on silence just to bring the level to its target. The loop then writes
// a different ramp into the input for each block, so a history left from an older block, or
// shifted by one sample, would not match.
TEST_F(Mixer, OutputsShiftTheirHistoryBlockByBlock)
{
    Source in;
    BufferAudio* out = mixer.GetAdrOutput(0, 0);
    mixer.SetAdrBufferInput(0, &in.buffer, 0);
    state(0, CSuperMixe::kPlaying);
    level(0, 0, 1.0f);
    blocks(100);
    std::vector<float> previous;
    for (int b = 0; b < 3; ++b)
    {
        for (long i = 0; i < kN; ++i)
            in.buffer.samples[i] = static_cast<float>(b * 100 + i);
        mixer.GestionSuperMixe();
        if (!previous.empty())
        {
            // k = 1 compares the sample just before the block with previous[43], the last one of
            // the block before; k = 9 reaches back to previous[35].
            for (long k = 1; k <= kG; ++k)
                EXPECT_EQ(out->samples[-k], previous[kN - k]);
        }
        previous = current(out);
    }
}

TEST_F(Mixer, IdleVoicesAreClearedUnlessAllVoicesRun)
{
    Source in;
    in.fill(0.5f);
    BufferAudio* out = mixer.GetAdrOutput(0, 1);
    mixer.SetAdrBufferInput(0, &in.buffer, 1);
    level(0, 1, 1.0f);

    blocks(5);  // voice idle, variant off: nothing rendered
    EXPECT_EQ(out->samples[1], 0.0f);

    state(1, CSuperMixe::kPlaying);
    blocks(100);
    EXPECT_EQ(out->samples[kN - 1], 0.5f);

    // Playing to idle clears the whole buffer at once, history included.
    state(1, CSuperMixe::kIdle);
    for (long i = -kG; i < kN; ++i)
        ASSERT_EQ(out->samples[i], 0.0f) << i;

    // With every voice running, an idle voice is mixed like a playing one.
    set(CSuperMixe::kAllVoicesOn, 0, 0, [](ParamSuperMixe&) {});
    blocks(2);
    // Exactly 0.5 this early means the level in force is still 1.0 after the voice was cleared. A
    // ramp from 0 would be 48 samples along, at about 42 percent of the way.
    EXPECT_EQ(out->samples[3], 0.5f);
    set(CSuperMixe::kAllVoicesOff, 0, 0, [](ParamSuperMixe&) {});
    blocks(1);
    for (long i = -kG; i < kN; ++i)
        ASSERT_EQ(out->samples[i], 0.0f) << i;

    // Voices at or above the voice count are left alone.
    set(CSuperMixe::kVoiceCount, 0, 0, [](ParamSuperMixe& r) { r.voiceCount = 1; });
    // Voice 1 is the first one beyond a count of 1, so it stays silent even though it is playing.
    state(1, CSuperMixe::kPlaying);
    blocks(3);
    EXPECT_EQ(out->samples[1], 0.0f);
    set(CSuperMixe::kVoiceCount, 0, 0, [](ParamSuperMixe& r) { r.voiceCount = 99; });
    // A request for 99 voices is held to 32.
    EXPECT_EQ(mixer.GetVoiceCount(), 32);
}

// Channel 4 is held to -4..+4 and raises the overload flag somewhere between 0.85 and 0.95. Level
// counts towards it: 0.5 at level 2 gives 1.0 and is reported. Since channel 4 adds into channel
// 0, the sum must show the same clamped value.
TEST_F(Mixer, ExternalInputIsClampedAndReportsOverload)
{
    struct Case
    {
        const char* name;
        float input;
        float level;
        float expected;
        long overload;  // -1: not asserted
    };
    const Case cases[] = {
        {"quiet", 0.85f, 1.0f, 0.85f, 0},
        {"just over", 0.95f, 1.0f, 0.95f, 1},
        {"over by level", 0.5f, 2.0f, 1.0f, 1},
        {"hot, clamped", 10.0f, 1.0f, 4.0f, 1},
        {"hot negative, clamped", -10.0f, 1.0f, -4.0f, -1},
    };
    Source in;
    BufferAudio* sum = mixer.GetAdrOutput(0, 0);
    const BufferAudio* own = mixer.GetAdrOutput(4, 0);
    mixer.SetAdrBufferInput(4, &in.buffer, 0);
    state(0, CSuperMixe::kPlaying);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        level(4, 0, c.level);
        in.fill(c.input);
        blocks(100);
        // Throws away overloads raised while the level was still gliding from the last case, so
        // the next reading belongs to the single block that follows.
        mixer.GetPick();
        in.fill(c.input);
        blocks(1);
        EXPECT_EQ(own->samples[kN - 1], c.expected);
        EXPECT_EQ(sum->samples[kN - 1], c.expected);
        if (c.overload >= 0)
        {
            EXPECT_EQ(mixer.GetPick(), c.overload);
        }
        EXPECT_EQ(mixer.GetPick(), 0);  // read and cleared
        in.fill(0.0f);
        blocks(1);
    }
    // Other channels are neither clamped nor watched.
    Source loud;
    loud.fill(10.0f);
    mixer.SetAdrBufferInput(1, &loud.buffer, 0);
    level(1, 0, 1.0f);
    // Silences channel 4 so that the sum holds channel 1 alone; its 10.0 must pass unclamped and
    // raise no flag.
    level(4, 0, 0.0f);
    blocks(200);
    EXPECT_FLOAT_EQ(sum->samples[0], 10.0f);
    EXPECT_EQ(mixer.GetPick(), 0);
}

// For x = 2 the shaper gives 1.00632345 * atan(2.01426), about 1.117, far enough from the unshaped
// 2.0 to tell the two cases apart. The output also has to carry on the constant flag of its input.
TEST_F(Mixer, WaveShaperShapesOnlyPerSampleInputs)
{
    struct Case
    {
        const char* name;
        int64_t constant;
        float expected;
    };
    const float x = 2.0f;
    const Case cases[] = {
        {"per-sample input is shaped", 0,
         static_cast<float>(1.00632345 * std::atan(1.00713222 * x))},
        {"block-constant input passes", 1, x},
    };
    set(CSuperMixe::kWaveShaper, 2, 0, [](ParamSuperMixe& r) { r.waveShaper = 1; });
    mixer.GetAdrOutput(0, 0);
    const BufferAudio* own = mixer.GetAdrOutput(2, 0);
    state(0, CSuperMixe::kPlaying);
    level(2, 0, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Source in(c.constant);
        in.fill(x);
        // Replaces the pointer to the previous case's source, which has already been destroyed, so
        // no block may run before this call.
        mixer.SetAdrBufferInput(2, &in.buffer, 0);
        blocks(100);
        EXPECT_NEAR(own->samples[kN - 1], c.expected, 2e-5);
        EXPECT_EQ(own->constant, c.constant);
    }
}

TEST_F(Mixer, ReleasingTheLastUserClearsEveryVoiceOnce)
{
    Source in;
    in.fill(0.5f);
    BufferAudio* out5 = mixer.GetAdrOutput(5, 9);
    mixer.SetAdrBufferInput(5, &in.buffer, 9);
    state(9, CSuperMixe::kPlaying);
    level(5, 9, 1.0f);
    // Ten blocks are 440 samples, about five time constants, so the level is still some 0.7
    // percent short of 1.0. The exact 1.0 found after the release therefore cannot come from the
    // ramp having finished.
    blocks(10);
    ASSERT_GT(out5->samples[0], 0.0f);

    mixer.LibereAdrOutput(5, 9);
    mixer.LibereAdrOutput(5, 9);  // never below zero
    blocks(1);
    for (long i = -kG; i < kN; ++i)
        ASSERT_EQ(out5->samples[i], 0.0f) << i;
    // Inactive and cleared: the level in force took the level, so a new user starts there.
    EXPECT_EQ(mixer.GetLevelInForce(5, 9), 1.0f);

    // Channel 6 renders only while its head (or itself) has a user.
    const BufferAudio* out6 = mixer.GetAdrOutput(6, 9);
    mixer.LibereAdrOutput(6, 9);
    mixer.SetAdrBufferInput(6, &in.buffer, 9);
    level(6, 9, 1.0f);
    blocks(3);
    EXPECT_EQ(out6->samples[0], 0.0f);
    // A single new user must be enough to make channel 6 sound. Had the second release above taken
    // the count to -1, this call would only bring it back to 0 and the output would stay silent.
    mixer.GetAdrOutput(5, 9);
    blocks(3);
    EXPECT_GT(out6->samples[0], 0.0f);
}

TEST_F(Mixer, ModulationSlotsFillUpAndFreeByKey)
{
    Source m;
    // Keys alternate between 0 and 1, and the same buffer may fill several slots. A return of 0
    // means the slot was taken, 1 that none was free; a key already in use still takes a new slot.
    for (long k = 0; k < CSuperMixe::kModulationSlots; ++k)
        EXPECT_EQ(mixer.SetAdrBufferModulation(1, &m.buffer, 0, k % 2), 0);
    EXPECT_EQ(mixer.SetAdrBufferModulation(1, &m.buffer, 0, 9), 1);
    EXPECT_EQ(mixer.SetAdrBufferModulation(2, &m.buffer, 0, 9), 0);  // another channel
    mixer.LibereAdrMod(1, 0, 1);  // frees the three slots with key 1
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(mixer.SetAdrBufferModulation(1, &m.buffer, 0, 5), 0);
    EXPECT_EQ(mixer.SetAdrBufferModulation(1, &m.buffer, 0, 5), 1);
    // Out-of-range channel and voice numbers are held to the table.
    EXPECT_EQ(mixer.SetAdrBufferModulation(99, &m.buffer, -3, 4), 0);
    EXPECT_EQ(mixer.GetAdrOutput(99, 40), mixer.GetAdrOutput(7, 31));
}

// A NaN level leaves the previous level of 1.0 in place, and a NaN modulation acts like a sum of
// 0, giving 0.5 * 1.0. If either reached the ramp state, each later sample would be NaN as well,
// so the test goes on with a valid value.
TEST_F(Mixer, NonFiniteControlValuesDoNotStick)
{
    Source in, mod(1);
    in.fill(0.5f);
    BufferAudio* out = mixer.GetAdrOutput(0, 0);
    mixer.SetAdrBufferInput(0, &in.buffer, 0);
    mixer.SetAdrBufferModulation(0, &mod.buffer, 0, 1);
    state(0, CSuperMixe::kPlaying);
    level(0, 0, 1.0f);
    level(0, 0, std::nanf(""));  // ignored
    mod.buffer.samples[0] = std::nanf("");
    blocks(100);
    EXPECT_EQ(mixer.GetLevelInForce(0, 0), 1.0f);
    EXPECT_EQ(out->samples[0], 0.5f);
    mod.buffer.samples[0] = 0.5f;
    blocks(200);
    // Modulation 0.5 gives a factor of 10^(2 * 0.5) = 10, and 0.5 * 10 = 5.
    EXPECT_NEAR(out->samples[0], 5.0f, 1e-3f);
}

// Init accepts a block of at least two samples with a history of zero or more, and refuses the
// rest with 1. Before it, processing does nothing and GetAdrOutput returns null.
TEST(MixerLife, RejectsUnusableBlockGeometryAndIsInertUntilInit)
{
    CSuperMixe m;
    m.GestionSuperMixe();
    EXPECT_EQ(m.GetAdrOutput(0, 0), nullptr);
    struct Case
    {
        const char* name;
        int64_t n, g;
        long result;
    };
    const Case cases[] = {{"no samples", 0, 9, 1}, {"one sample", 1, 9, 1},
                          {"negative history", 44, -1, 1}, {"no history", 44, 0, 0},
                          {"history longer than the block", 16, 40, 0}};
    // One mixer goes through all the cases, so this also checks that Init works again after Fin,
    // including after an Init that was refused.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamSuperMixe r;
        r.blockLength = c.n;
        r.history = c.g;
        EXPECT_EQ(m.Init(&r, CSuperMixe::kInit, kFs), c.result);
        if (c.result == 0)
        {
            BufferAudio* out = m.GetAdrOutput(0, 0);
            std::vector<float> data(c.g + c.n, 1.0f);
            BufferAudio in;
            in.samples = data.data() + c.g;
            m.SetAdrBufferInput(0, &in, 0);
            r.voiceState = CSuperMixe::kPlaying;
            m.Parametrage(&r, CSuperMixe::kVoiceState);
            r.level = 1.0f;
            m.Parametrage(&r, CSuperMixe::kLevel);
            // The shortest block has 16 samples, so 300 of them make 4800, about 54 time
            // constants. That settles the level and also pushes the ramp out of the 40-sample
            // history, which takes three such blocks to refill.
            for (int b = 0; b < 300; ++b)
                m.GestionSuperMixe();
            EXPECT_EQ(out->samples[c.n - 1], 1.0f);
            if (c.g > 0)
            {
                EXPECT_EQ(out->samples[-c.g], 1.0f);
            }
        }
        m.Fin();
    }
}
