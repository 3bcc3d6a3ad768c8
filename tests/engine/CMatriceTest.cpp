#include "CMatrice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr long kN = 44;
constexpr long kG = 9;

// A source record as another module would own it: G history samples, then N current ones.
struct Source
{
    std::vector<float> storage = std::vector<float>(kG + kN, 0.0f);
    BufferAudio record;
    explicit Source(bool constant)
    {
        record.constant = constant ? 1 : 0;
        record.samples = storage.data() + kG;
        record.history = kG;
        record.length = kN;
    }
    // Block b of an audio source: a distinct value in every sample and every block.
    void fillAudio(int b)
    {
        for (long k = 0; k < kN; ++k)
            record.samples[k] = std::sin(0.37f * (b * kN + k)) + 0.01f * k;
    }
};

struct MatrixRig
{
    CMatrice m;
    ParamMatrice rec;

    MatrixRig()
    {
        rec.blockLength = kN;
        rec.historyLength = kG;
        rec.voiceCount = 32;
        EXPECT_EQ(m.Init(&rec, CMatrice::kCodeVoiceCount, 44100), 0);
    }
    ~MatrixRig() { m.Fin(); }
    void amount(long row, long voice, float a)
    {
        rec.row = row;
        rec.voiceIndex = voice;
        rec.amount = a;
        m.Parametrage(&rec, CMatrice::kCodeAmount);
    }
    void state(long voice, long s)
    {
        rec.voiceIndex = voice;
        rec.voiceState = s;
        m.Parametrage(&rec, CMatrice::kCodeVoiceState);
    }
};

bool allZero(const BufferAudio* b)
{
    for (long k = -b->history; k < b->length; ++k)
        if (b->samples[k] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(CMatrice, GestionCases)
{
    enum Input { kNone, kConstant, kAudio };
    struct Case
    {
        const char* name;
        Input input;
        float value;                // constant input's value
        std::vector<float> amounts; // amount set before each block
        std::vector<float> expectedAmount;   // amount used in each block
    };
    const Case cases[] = {
        {"constant velocity x 0.5", kConstant, 0.8f, {0.5f}, {0.5f}},
        {"constant, negative amount", kConstant, -0.6f, {-1.0f}, {-1.0f}},
        {"audio x 0.25 over two blocks", kAudio, 0.0f, {0.25f, 0.25f}, {0.25f, 0.25f}},
        {"no input gives 0", kNone, 0.0f, {0.7f}, {0.7f}},
        {"amount change lands in full at the next block", kConstant, 0.9f, {1.0f, 0.3f, -0.2f},
         {1.0f, 0.3f, -0.2f}},
        {"audio amount change lands in full", kAudio, 0.0f, {0.8f, -0.5f}, {0.8f, -0.5f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MatrixRig rig;
        const long row = 3, voice = 5;
        BufferAudio* out = rig.m.GetAdrOutput(row, voice);
        rig.state(voice, CMatrice::kVoiceSounding);
        Source src(c.input == kConstant);
        src.record.samples[0] = c.value;
        if (c.input != kNone)
            rig.m.SetAdrBufferInput(row, &src.record, voice, 7);

        std::vector<float> previous(kN, 0.0f);
        for (std::size_t b = 0; b < c.amounts.size(); ++b)
        {
            SCOPED_TRACE("block " + std::to_string(b));
            rig.amount(row, voice, c.amounts[b]);
            if (c.input == kAudio)
                src.fillAudio(static_cast<int>(b));
            rig.m.Gestion();
            const float a = c.expectedAmount[b];
            // c is exactly 1: the target lands in full, up to one rounding of the update.
            EXPECT_NEAR(rig.m.GetAmount(row, voice), a, 1e-7f);
            switch (c.input)
            {
            case kNone:
                EXPECT_EQ(out->samples[0], 0.0f);
                EXPECT_EQ(out->samples[-1], 0.0f);
                break;
            case kConstant:
                EXPECT_EQ(out->constant, 1);
                EXPECT_FLOAT_EQ(out->samples[0], c.value * a);
                EXPECT_FLOAT_EQ(out->samples[-1], c.value * a);
                break;
            case kAudio:
                EXPECT_EQ(out->constant, 0);
                for (long k = 0; k < kN; ++k)
                    ASSERT_FLOAT_EQ(out->samples[k], src.record.samples[k] * a) << "sample " << k;
                // The previous block's last G samples sit in front of the current ones.
                for (long k = 1; k <= kG; ++k)
                    ASSERT_FLOAT_EQ(out->samples[-k], previous[kN - k]) << "history " << k;
                previous.assign(out->samples, out->samples + kN);
                break;
            }
        }
    }
}

TEST(CMatrice, TinyAmountsFlushToZeroAndBadAmountsDoNotStick)
{
    struct Case
    {
        const char* name;
        std::vector<float> amounts;   // one per block
        float expected;               // after the last block
    };
    // Also the guard against a poisoned target. From an amount of 1 a tiny target is first absorbed by the float update (1 - (1 - t)
    // is 0), so each case settles over two blocks.
    const Case cases[] = {
        {"1e-21 becomes 0", {1e-21f, 1e-21f}, 0.0f},
        {"-5e-21 becomes 0", {-5e-21f, -5e-21f}, 0.0f},
        {"1e-19 is kept", {1e-19f, 1e-19f}, 1e-19f},
        {"from 1e-19 down to 1e-21", {1e-19f, 1e-19f, 1e-21f}, 0.0f},
        {"a NaN amount does not stick", {std::nanf(""), 0.5f}, 0.5f},
        {"an infinite amount does not stick", {INFINITY, -0.25f}, -0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MatrixRig rig;
        BufferAudio* out = rig.m.GetAdrOutput(1, 0);
        rig.state(0, CMatrice::kVoiceSounding);
        Source src(true);
        src.record.samples[0] = 1.0f;
        rig.m.SetAdrBufferInput(1, &src.record, 0, 14);
        for (float a : c.amounts)
        {
            rig.amount(1, 0, a);
            rig.m.Gestion();
        }
        EXPECT_EQ(rig.m.GetAmount(1, 0), c.expected);
        EXPECT_EQ(out->samples[0], c.expected);
    }
}

TEST(CMatrice, RemovingTheLastUserZeroesTheRowOnce)
{
    MatrixRig rig;
    const long row = 6;
    Source src(false);
    std::vector<BufferAudio*> outs;
    for (long v = 0; v < 32; ++v)
    {
        outs.push_back(rig.m.GetAdrOutput(row, v));
        rig.m.SetAdrBufferInput(row, &src.record, v, 3);
        rig.state(v, CMatrice::kVoiceSounding);
        rig.amount(row, v, 0.5f);
    }
    src.fillAudio(0);
    rig.m.Gestion();
    src.fillAudio(1);
    rig.m.Gestion();
    for (auto* o : outs)
        ASSERT_FALSE(allZero(o));

    // 32 users: the row stays on until the last one leaves.
    for (long v = 0; v < 31; ++v)
        rig.m.LibereAdrOutput(row, v);
    EXPECT_EQ(rig.m.IsRowOn(row), 1);
    rig.m.LibereAdrOutput(row, 31);
    EXPECT_EQ(rig.m.IsRowOn(row), 0);
    rig.m.Gestion();
    for (auto* o : outs)
        ASSERT_TRUE(allZero(o));

    // Off means off: the input moving on changes nothing.
    src.fillAudio(2);
    rig.m.Gestion();
    for (auto* o : outs)
        ASSERT_TRUE(allZero(o));

    // A further release does not drive the count negative: one new user turns it on again.
    rig.m.LibereAdrOutput(row, 0);
    rig.m.GetAdrOutput(row, 0);
    EXPECT_EQ(rig.m.IsRowOn(row), 1);
    rig.m.LibereAdrOutput(row, 0);
    EXPECT_EQ(rig.m.IsRowOn(row), 0);
}

TEST(CMatrice, VoicesThatStopPlayingAreZeroedAndOthersKeepRendering)
{
    MatrixRig rig;
    rig.rec.voiceCount = 4;
    rig.m.Parametrage(&rig.rec, CMatrice::kCodeVoiceCount);
    Source src(true);
    src.record.samples[0] = 1.0f;
    BufferAudio* outs[6];
    for (long v = 0; v < 6; ++v)
    {
        outs[v] = rig.m.GetAdrOutput(0, v);
        rig.m.SetAdrBufferInput(0, &src.record, v, 14);
        rig.amount(0, v, 0.1f * (v + 1));
        rig.state(v, CMatrice::kVoiceSounding);
    }
    rig.m.Gestion();
    for (long v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(outs[v]->samples[0], 0.1f * (v + 1));
    // Beyond the voice count nothing is rendered.
    EXPECT_EQ(outs[4]->samples[0], 0.0f);
    EXPECT_EQ(outs[5]->samples[0], 0.0f);

    rig.state(2, CMatrice::kVoiceIdle);
    rig.m.Gestion();
    EXPECT_TRUE(allZero(outs[2]));
    EXPECT_FLOAT_EQ(outs[1]->samples[0], 0.2f);
    EXPECT_FLOAT_EQ(outs[3]->samples[0], 0.4f);

    // Playing again: the same voice renders from the next block.
    rig.state(2, CMatrice::kVoiceSounding);
    rig.m.Gestion();
    EXPECT_FLOAT_EQ(outs[2]->samples[0], 0.3f);
}

TEST(CMatrice, IndicesAreClampedAndInputsDetach)
{
    MatrixRig rig;
    EXPECT_EQ(rig.m.GetAdrOutput(99, 99), rig.m.GetAdrOutput(7, 31));
    EXPECT_EQ(rig.m.GetAdrOutput(-4, -1), rig.m.GetAdrOutput(0, 0));

    Source src(true);
    src.record.samples[0] = 2.0f;
    rig.m.SetAdrBufferInput(12, &src.record, 40, 1);   // lands on row 7, voice 31
    rig.rec.row = 50;
    rig.rec.voiceIndex = 77;
    rig.rec.amount = 0.25f;
    rig.m.Parametrage(&rig.rec, CMatrice::kCodeAmount);
    rig.state(31, CMatrice::kVoiceSounding);
    rig.m.Gestion();
    BufferAudio* out = rig.m.GetAdrOutput(7, 31);
    EXPECT_FLOAT_EQ(out->samples[0], 0.5f);

    rig.m.LibereAdrInput(7, 31, 1);
    rig.m.Gestion();
    EXPECT_EQ(out->samples[0], 0.0f);
    EXPECT_EQ(out->samples[-1], 0.0f);
}

TEST(CMatrice, OutputRecordsAndDefaults)
{
    CMatrice m;
    ParamMatrice rec;
    ASSERT_EQ(m.Init(&rec, 0, 44100), 0);   // without code 5: 32 voices, N 44, G 12
    BufferAudio* out = m.GetAdrOutput(2, 9);
    EXPECT_EQ(out->constant, 1);
    EXPECT_EQ(out->controller, 0);
    EXPECT_EQ(out->length, 44);
    EXPECT_EQ(out->history, 12);
    EXPECT_EQ(out->kind, BufferAudio::kSamples);
    EXPECT_TRUE(allZero(out));
    EXPECT_EQ(m.GetAmount(2, 9), 1.0f);
    // Idle at start: a user alone renders nothing.
    m.Gestion();
    EXPECT_TRUE(allZero(out));
    m.Fin();
}
