#include "AKMessageQueue.h"
#include "CAutomationRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int kPoints = CAutomationRecorder::kPoints;
constexpr int kVoices = CAutomationRecorder::kVoices;
constexpr float kGuard = 12345.0f;  // the word after the curve in the program record

// Forwards events the way the engine does: through the editor queue, plus the end locator.
struct QueueingOwner : IAutomationRecorderEvent
{
    AKMessageQueue queue{200};
    std::vector<float> endLocators;

    void RecordTrigged(int k) override { queue.Enqueue({0, k, 0, 0}); }
    void RecordStopped(int k, int destination, int recorder, float endLocator) override
    {
        endLocators.push_back(endLocator);
        queue.Enqueue({1, k, destination, 0});
    }

    std::vector<std::array<int32_t, 4>> drain()
    {
        std::vector<std::array<int32_t, 4>> out;
        AKMessageQueueItem item;
        while (queue.Dequeue(item) != 0)
            out.push_back({item.type, item.recorder, item.argument, item.reserved});
        return out;
    }
};

// A recorder driven as the engine drives it: per-voice state and curve every block, note
// triggers as gate records, outputs taken through GetAdrOutput.
class RecorderRig : public ::testing::Test
{
protected:
    static constexpr int kRecorderIndex = 2;
    static constexpr int kRecorderNumber = 2;

    CAutomationRecorder rec{kRecorderNumber};
    QueueingOwner owner;
    std::array<float, kPoints + 1> storage{};
    float* curve = storage.data();
    GateRecord gates[kVoices]{};
    BufferAudio triggers[kVoices]{};
    long states[kVoices];
    BufferAudio* outputs[kVoices]{};

    void SetUp() override
    {
        rec.SetEventHandler(&owner, kRecorderIndex);
        storage[kPoints] = kGuard;
        for (int v = 0; v < kVoices; ++v)
        {
            triggers[v].kind = BufferAudio::kGates;
            triggers[v].constant = 1;
            triggers[v].elements = &gates[v];
            ASSERT_EQ(rec.SetAdrBufferTrigg(1, &triggers[v], v, 12), 0);
            states[v] = CAutomationRecorder::kIdle;
        }
    }

    void useOutputs()
    {
        for (int v = 0; v < kVoices; ++v)
            outputs[v] = rec.GetAdrOutput(v);
    }

    // Ramp curve: point i holds i / 768 - 0.25, so a linearly interpolated output tells the
    // read position exactly.
    void rampCurve()
    {
        for (int i = 0; i < kPoints; ++i)
            curve[i] = static_cast<float>(i) / 768.0f - 0.25f;
    }
    static double positionOf(float out) { return (static_cast<double>(out) + 0.25) * 768.0; }
    double position(int v) const { return positionOf(outputs[v]->samples[0]); }

    void noteOn(int v)
    {
        gates[v].retrigger = gates[v].gate == 1 ? 1 : 0;
        gates[v].gate = 1;
        states[v] = CAutomationRecorder::kActive;
    }
    void noteOff(int v) { gates[v].gate = 0; }

    void block()
    {
        for (int v = 0; v < kVoices; ++v)
        {
            ParamAutomationRecorder p;
            p.voice = v;
            p.voiceState = states[v];
            p.curve = curve;
            rec.Parametrage(&p, CAutomationRecorder::kCodeVoice);
        }
        rec.Synthese();
        for (auto& g : gates)  // the engine clears the one-block flags after each block
            g.retrigger = 0;
    }
    void blocks(int n)
    {
        for (int i = 0; i < n; ++i)
            block();
    }
};

TEST_F(RecorderRig, FullCurveTakesSixteenThousandBlocksAtSpeedOne)
{
    // Speeds as the engine derives them from a control value x: 8^(2x - 1).
    struct Case { const char* name; float x; double blocksPerCurve; };
    const Case cases[] = {
        {"x 0.5 is speed 1", 0.5f, 16000.0},
        {"x 1 is speed 8", 1.0f, 2000.0},
        {"x 0 is speed 1/8", 0.0f, 128000.0},
    };
    rampCurve();
    useOutputs();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rec.SetSpeed(std::pow(8.0f, 2.0f * c.x - 1.0f));
        noteOn(0);
        block();
        noteOff(0);  // playback follows the voice state, not the key
        int wrapBlock = -1;
        double previous = position(0);
        const int limit = static_cast<int>(c.blocksPerCurve * 1.01);
        for (int n = 2; n <= limit && wrapBlock < 0; ++n)
        {
            block();
            const double p = position(0);
            if (p < previous)
                wrapBlock = n;
            previous = p;
            if (n == static_cast<int>(c.blocksPerCurve / 2))
            {
                EXPECT_NEAR(p, kPoints / 2.0, 0.2) << "half way through the curve";
            }
        }
        // The position crosses 384 at the block that completes the curve and loops to 0; the
        // float position drifts by well under 0.1% over a slow pass.
        EXPECT_NEAR(wrapBlock, c.blocksPerCurve, c.blocksPerCurve * 1e-3 + 1.0);
        EXPECT_LT(previous, 1.0);
    }
}

TEST_F(RecorderRig, LocatorsBoundPlaybackWithAndWithoutLoop)
{
    struct Case
    {
        const char* name;
        float start, end;
        int loop;
        double lowest, highest;  // range of read positions (the last point reads flat)
        double last;             // position after the run, <0 when it keeps moving
    };
    const Case cases[] = {
        {"loop between quarter points", -0.5f, 0.5f, 1, 96.0, 288.0, -1.0},
        {"no loop stops on the end point", -0.5f, 0.5f, 0, 96.0, 288.0, 288.0},
        {"whole curve without loop holds the last point", -1.0f, 1.0f, 0, 0.0, 383.0, 383.0},
        {"locators beyond -1..1 act as the curve ends", -7.0f, 3.5f, 1, 0.0, 383.0, -1.0},
        {"start on the curve end reads the last point", 1.0f, 1.0f, 1, 383.0, 383.0, 383.0},
        {"start after end parks at the start", 0.5f, -0.5f, 1, 288.0, 288.0, 288.0},
    };
    rampCurve();
    useOutputs();
    rec.SetSpeed(8.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rec.SetLocatorPos(0, c.start);
        rec.SetLocatorPos(1, c.end);
        rec.SetLoop(c.loop);
        noteOn(0);
        double lo = 1e9, hi = -1e9;
        bool jumpedBack = false;
        double previous = -1.0;
        for (int n = 0; n < 5000; ++n)
        {
            block();
            const double p = position(0);
            lo = std::min(lo, p);
            hi = std::max(hi, p);
            jumpedBack = jumpedBack || p < previous - 1.0;
            previous = p;
        }
        EXPECT_NEAR(lo, c.lowest, 0.2);
        EXPECT_LE(hi, c.highest + 1e-3);
        EXPECT_GT(hi, c.highest - 0.2);
        if (c.last >= 0.0)
        {
            EXPECT_NEAR(previous, c.last, 1e-3);
            EXPECT_FALSE(jumpedBack);
        }
        else
        {
            EXPECT_TRUE(jumpedBack) << "loop returns to the start locator";
        }
        EXPECT_EQ(storage[kPoints], kGuard);
    }
}

TEST_F(RecorderRig, NewNoteRestartsOnlyItsOwnVoice)
{
    rampCurve();
    useOutputs();
    rec.SetLocatorPos(0, -0.5f);  // start at point 96
    noteOn(0);
    noteOn(1);
    blocks(1000);
    const double expected = 96.0 + 1000 * 0.024;
    EXPECT_NEAR(position(0), expected, 0.01);
    EXPECT_NEAR(position(1), expected, 0.01);

    noteOn(1);  // retrigger while held
    blocks(10);
    EXPECT_NEAR(position(1), 96.0 + 10 * 0.024, 0.01);
    EXPECT_NEAR(position(0), expected + 10 * 0.024, 0.01);

    noteOff(1);
    states[1] = CAutomationRecorder::kIdle;
    const float heldOutput = outputs[1]->samples[0];
    blocks(100);
    EXPECT_EQ(outputs[1]->samples[0], heldOutput) << "an idle voice writes nothing";
    EXPECT_NEAR(position(0), expected + 110 * 0.024, 0.01);
}

TEST_F(RecorderRig, OutputFollowsAmountAndInterpolatesBetweenPoints)
{
    // Alternating points: the midpoint between two points is their mean.
    for (int i = 0; i < kPoints; ++i)
        curve[i] = (i % 2 == 0) ? -0.4f : 0.4f;
    useOutputs();
    rec.SetAmount(0.5f);
    noteOn(0);
    // 0.5 / 0.024 is not whole: read after 62 blocks, position 1.488.
    blocks(62);
    const double f = 62 * 0.024 - 1.0;
    EXPECT_NEAR(outputs[0]->samples[0], 0.5 * ((1 - f) * 0.4 + f * -0.4), 1e-4);
}

TEST_F(RecorderRig, CurvePointsFromAStoredSoundPlayWithinWhatRecordingWrites)
{
    // The curve lives in the program record that chunks and preset files fill: a point beyond
    // what recording writes (-0.5..0.5) plays as the nearest end, and one that is not a number as
    // the middle, with and without quantisation.
    struct Case
    {
        float point, played;
    };
    const Case cases[] = {{1e30f, 0.5f}, {-1e30f, -0.5f}, {std::numeric_limits<float>::infinity(), 0.5f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.3f, 0.3f}};
    useOutputs();
    for (float quantisation : {0.0f, 16.0f})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.point << " quantisation " << quantisation);
            std::fill(curve, curve + kPoints, c.point);
            rec.SetQuantValue(quantisation);
            noteOn(0);
            blocks(10);
            EXPECT_EQ(outputs[0]->samples[0], c.played);
            noteOff(0);
            block();
        }
}

TEST_F(RecorderRig, QuantisationHoldsEachValueForItsStep)
{
    struct Case { float q; int step; };
    const Case cases[] = {{16, 3}, {12, 4}, {8, 6}, {6, 8}, {4, 12}, {3, 16}, {2, 24}};
    rampCurve();
    useOutputs();
    rec.SetSpeed(8.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.q);
        rec.SetQuantValue(c.q);
        EXPECT_EQ(rec.GetQuantValue(), c.q);
        noteOn(0);
        std::vector<int> seen(kPoints, 0);
        for (int n = 0; n < 2001; ++n)  // one full pass at speed 8
        {
            block();
            const double p = position(0);
            const int idx = static_cast<int>(std::lround(p));
            ASSERT_NEAR(p, idx, 1e-3) << "quantised output is one curve point, not a blend";
            ASSERT_GE(idx, 0);
            ASSERT_LT(idx, kPoints);
            ++seen[idx];
        }
        for (int i = 0; i < kPoints; ++i)
        {
            if (i % c.step == 0)
                EXPECT_GT(seen[i], 0) << "step starting at point " << i;
            else
                EXPECT_EQ(seen[i], 0) << "point " << i << " lies inside a step";
        }
        // Each step lasts step / (0.024 * 8) blocks.
        EXPECT_NEAR(seen[c.step], c.step / 0.192, 1.5);
    }
}

TEST_F(RecorderRig, OddQuantisationValuesStayOnTheCurve)
{
    // Values the plug-in never sends: steps below a point, non-whole steps that would run past
    // the last point, a step longer than the curve, negative and NaN settings.
    const float values[] = {5.0f, 7.0f, 100.0f, 0.1f, 1e-6f, -4.0f, std::nanf("")};
    rampCurve();
    useOutputs();
    rec.SetSpeed(8.0f);
    for (float q : values)
    {
        SCOPED_TRACE(q);
        rec.SetQuantValue(q);
        noteOn(0);
        for (int n = 0; n < 2001; ++n)
        {
            block();
            const double p = position(0);
            ASSERT_GE(p, -1e-3);
            ASSERT_LE(p, 383.0 + 1e-3);
        }
    }
}

TEST_F(RecorderRig, RecordsTheFirstMovedParameterUntilTheNoteEnds)
{
    // Prior contents, to see what the recording replaces.
    for (int i = 0; i < kPoints; ++i)
        curve[i] = 0.1f * std::sin(0.05f * i);
    rec.SetSpeed(8.0f);  // recording runs at its own fixed rate
    rec.SetValueToWrite(9, 0.1f);  // a parameter moved while only armed is discarded
    rec.SetWriteMode(0.75f);
    EXPECT_EQ(rec.GetWriteMode(), CAutomationRecorder::kArmed);

    auto cutoff = [](int b) { return 0.8f - 0.0005f * static_cast<float>(b - 100); };
    noteOn(0);
    block();  // block 0
    EXPECT_EQ(rec.GetWriteMode(), CAutomationRecorder::kRecording);
    for (int b = 1; b < 1000; ++b)
    {
        if (b >= 100)
        {
            rec.SetValueToWrite(3, cutoff(b));     // the cut-off moves from block 100 on
            rec.SetValueToWrite(17, 0.05f * b);    // a later, other parameter is ignored
        }
        block();
    }
    noteOff(0);
    block();
    EXPECT_EQ(rec.GetWriteMode(), CAutomationRecorder::kPlay);

    // Points 0..2 (100 blocks x 0.024 = 2.4) take the first cut-off value.
    for (int i = 0; i <= 2; ++i)
        EXPECT_NEAR(curve[i], cutoff(100) - 0.5f, 1e-6) << i;
    // Later points follow the movement: point k is reached after k / 0.024 blocks.
    for (int k = 3; k < 24; ++k)
        EXPECT_NEAR(curve[k], cutoff(static_cast<int>(k / 0.024)) - 0.5f, 0.0015) << k;
    // From the release position (1000 blocks x 0.024 = 24) the curve holds that point's value.
    for (int k = 24; k < kPoints; ++k)
        ASSERT_EQ(curve[k], curve[24]) << k;
    EXPECT_EQ(storage[kPoints], kGuard);

    ASSERT_EQ(owner.endLocators.size(), 1u);
    EXPECT_NEAR(owner.endLocators[0], 24.0 * 2 / 384 - 1, 0.002);
    EXPECT_NEAR(rec.GetLocatorPos(1), -0.875, 0.002);
    const auto events = owner.drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (std::array<int32_t, 4>{0, kRecorderIndex, 0, 0}));
    EXPECT_EQ(events[1], (std::array<int32_t, 4>{1, kRecorderIndex, 3, 0}));
}

TEST_F(RecorderRig, RecordingWithNothingMovedKeepsCurveAndEndLocator)
{
    struct Case { const char* name; bool noteBeforeArming; };
    const Case cases[] = {
        {"note played and released while armed", false},
        {"note held before arming, released while armed", true},
    };
    for (int i = 0; i < kPoints; ++i)
        curve[i] = 0.1f * std::sin(0.05f * i);
    const auto before = storage;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rec.SetLocatorPos(1, 0.25f);
        owner.endLocators.clear();
        if (c.noteBeforeArming)
        {
            noteOn(0);
            block();
            rec.SetWriteMode(1.0f);
            rec.SetValueToWrite(5, 0.9f);  // moved while armed: reported, nothing recorded
        }
        else
        {
            rec.SetWriteMode(1.0f);
            noteOn(0);
            block();
        }
        blocks(400);
        noteOff(0);
        block();
        EXPECT_EQ(rec.GetWriteMode(), CAutomationRecorder::kPlay);
        EXPECT_EQ(storage, before);
        EXPECT_EQ(rec.GetLocatorPos(1), 0.25f);
        ASSERT_EQ(owner.endLocators.size(), 1u);
        EXPECT_EQ(owner.endLocators[0], 0.25f) << "the editor keeps its end locator";
        const auto events = owner.drain();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back()[0], 1);
        EXPECT_EQ(events.back()[2], c.noteBeforeArming ? 5 : -1);
    }
}

TEST_F(RecorderRig, FullCurveEndsTheRecordingAtTheLastPoint)
{
    rec.SetWriteMode(1.0f);
    noteOn(0);
    block();
    rec.SetValueToWrite(4, 0.7f);
    int stoppedAt = -1;
    for (int b = 1; b < 17000 && stoppedAt < 0; ++b)
    {
        rec.SetValueToWrite(4, 0.7f + 0.2f * static_cast<float>(b) / 16000.0f);
        block();
        if (rec.GetWriteMode() == CAutomationRecorder::kPlay)
            stoppedAt = b;
    }
    EXPECT_NEAR(stoppedAt, 16000, 3);
    ASSERT_EQ(owner.endLocators.size(), 1u);
    EXPECT_GE(owner.endLocators[0], 1.0f);
    EXPECT_LT(owner.endLocators[0], 1.001f);
    EXPECT_NEAR(curve[383], 0.9f - 0.5f, 0.002) << "the last point holds the last value";
    EXPECT_EQ(storage[kPoints], kGuard) << "the word after the curve is never written";
}

TEST_F(RecorderRig, LeavingARecordingBySwitchSkipsTheEndAndDoesNotResume)
{
    rec.SetWriteMode(1.0f);
    noteOn(0);
    block();
    rec.SetValueToWrite(2, 0.9f);
    blocks(300);  // about point 7
    rec.SetWriteMode(0.0f);
    EXPECT_EQ(rec.GetWriteMode(), CAutomationRecorder::kPlay);
    EXPECT_TRUE(owner.endLocators.empty()) << "no end handling, no event";
    EXPECT_FLOAT_EQ(curve[5], 0.4f);
    EXPECT_EQ(curve[20], 0.0f);

    // Armed again with the key still down: nothing is written until a new note starts.
    rec.SetWriteMode(1.0f);
    blocks(1000);
    for (int k = 8; k < kPoints; ++k)
        ASSERT_EQ(curve[k], 0.0f) << k;
}

TEST_F(RecorderRig, PlaybackNeedsAConsumerAndBypassSilencesActiveVoices)
{
    rampCurve();
    noteOn(0);
    blocks(500);
    BufferAudio* out = rec.GetAdrOutput(0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->samples[0], 0.0f) << "nothing rendered without a consumer";
    EXPECT_EQ(out->history, CAutomationRecorder::kHistory);
    EXPECT_EQ(out->length, CAutomationRecorder::kBlock);
    EXPECT_EQ(out->constant, 1);

    outputs[0] = out;
    outputs[1] = rec.GetAdrOutput(1);
    noteOn(0);
    noteOn(1);
    blocks(500);
    EXPECT_GT(out->samples[0], -0.25f);
    states[1] = CAutomationRecorder::kIdle;
    block();
    const float idleValue = outputs[1]->samples[0];
    rec.Bypass();
    EXPECT_EQ(out->samples[0], 0.0f);
    EXPECT_EQ(outputs[1]->samples[0], idleValue) << "bypass touches active voices only";

    rec.LibereAdrOutput(0);
    rec.LibereAdrOutput(1);
    rec.LibereAdrOutput(1);  // one release too many must not leave the count negative
    const float frozen = positionOf(out->samples[0]);
    blocks(100);
    EXPECT_EQ(positionOf(out->samples[0]), frozen);
    outputs[0] = rec.GetAdrOutput(0);
    block();
    EXPECT_NE(positionOf(out->samples[0]), frozen) << "one consumer switches it back on";

    EXPECT_EQ(rec.GetAdrOutput(-1), nullptr);
    EXPECT_EQ(rec.GetAdrOutput(kVoices), nullptr);
    EXPECT_EQ(rec.SetAdrBufferTrigg(1, &triggers[0], kVoices, 12), 1);
}

TEST_F(RecorderRig, TrailSamplesTheReadPositionAtTheRateStep)
{
    // -1 marks "no position": entries not sampled since the note started, idle voices.
    struct Case { const char* name; float rate; std::vector<float> trail; };
    const Case cases[] = {
        // 200 blocks per step at 44.1 kHz: samples at blocks 201 and 402.
        {"44.1 kHz", 44100.0f, {9, 4, -1}},
        // 100 at 88.2 kHz: blocks 101, 202, 303, 404.
        {"88.2 kHz", 88200.0f, {9, 7, 4, 2, -1}},
        // A zero rate is refused and the step stays at 88.2 kHz's.
        {"zero rate ignored", 0.0f, {9, 7, 4, 2, -1}},
    };
    rampCurve();
    useOutputs();
    const float* table = rec.GetRemanenceTable();
    for (int e = 0; e < kVoices * CAutomationRecorder::kTrail; ++e)
        ASSERT_EQ(table[e], -1.0f) << "nothing sampled before any note";
    EXPECT_FALSE(rec.HasRemanenceChanged());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rec.ChgtFreq(c.rate);
        noteOn(3);
        blocks(405);
        for (std::size_t e = 0; e < c.trail.size(); ++e)
            EXPECT_EQ(table[3 * CAutomationRecorder::kTrail + e], c.trail[e]) << "entry " << e;
        EXPECT_TRUE(rec.HasRemanenceChanged());
        EXPECT_FALSE(rec.HasRemanenceChanged()) << "taking the news clears it";
        EXPECT_EQ(table[0], -1.0f) << "voice 0 never sounded";
    }
    block();
    EXPECT_FALSE(rec.HasRemanenceChanged()) << "a block without a trail step brings no news";
    states[3] = CAutomationRecorder::kIdle;
    block();
    for (int e = 0; e < CAutomationRecorder::kTrail; ++e)
        EXPECT_EQ(table[3 * CAutomationRecorder::kTrail + e], -1.0f);
}

TEST_F(RecorderRig, NothingHappensWithoutACurve)
{
    useOutputs();
    rec.SetWriteMode(1.0f);
    noteOn(0);
    for (int v = 0; v < kVoices; ++v)
    {
        ParamAutomationRecorder p;
        p.voice = v;
        p.voiceState = states[v];
        rec.Parametrage(&p, CAutomationRecorder::kCodeVoice);
    }
    rec.Synthese();
    EXPECT_EQ(rec.GetWriteMode(), CAutomationRecorder::kArmed);
    EXPECT_TRUE(owner.drain().empty());
}
} // namespace
