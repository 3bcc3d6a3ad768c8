/*
 * Checks how KleoPan turns the sources attached to a voice into a row of pan positions, one per
 * sample of a block. The tests attach control buffers under a voice and a key, mark the voice
 * active, call ProcessModPan and read the row and offset back. The offset is the sum of the
 * sources' signed squares, clamped to -0.5 and 0.5, and a settled row is 0.5 plus that offset. A
 * block ramps from the previous offset, so a new value shows in full one block later, which is why
 * several tests process twice.
 */
#include "KleoPan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = KleoPan::kBlock;

// A control-rate source: only the first current sample is read.
struct ControlSource
{
    float storage[12 + kBlock] = {};
    BufferAudio buffer;
    ControlSource()
    {
        buffer.constant = 1;
        // The pointer aims into this same object, with the 12 samples of history in front of it. A
        // copied ControlSource would still point into the original, so sources must stay where
        // they were built.
        buffer.samples = storage + 12;
        buffer.history = 12;
        buffer.length = kBlock;
    }
    void set(float v) { buffer.samples[0] = v; }
};

TEST(KleoPan, PositionGlidesOverOneBlockToTheSignedSquareOfItsSources)
{
    struct Case { const char* name; std::vector<float> sources; float target; };
    // Signed squares by hand: six sources give 4 x 0.04 - 0.01 + 0.01 = 0.16. The clamp case sums
    // 1 + 1 - 0.49 = 1.51 and ends at 0.5, where clamping after each addition would end at 0.01.
    const Case cases[] = {
        {"no source sits in the centre", {}, 0.0f},
        {"one source at 0.5", {0.5f}, 0.25f},
        {"one source at -1 is clamped", {-1.0f}, -0.5f},
        {"two sources at 0.5 add", {0.5f, 0.5f}, 0.5f},
        {"opposite sources cancel", {0.3f, -0.3f}, 0.0f},
        {"the sum is clamped, not each term", {1.0f, 1.0f, -0.7f}, 0.5f},
        {"six sources", {0.2f, 0.2f, 0.2f, 0.2f, -0.1f, 0.1f}, 0.16f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KleoPan pan;
        std::vector<ControlSource> sources(c.sources.size());
        for (std::size_t s = 0; s < sources.size(); ++s)
        {
            sources[s].set(c.sources[s]);
            ASSERT_EQ(pan.SetAdrBufferModulation(0, &sources[s].buffer, 5, 19 + long(s)), 0);
        }
        pan.SetVoiceState(5, KleoPan::kActive);
        pan.ProcessModPan();
        const float* row = pan.GetPanRow(5);
        // The ramp stops one step short of its target: sample 43 of 44 is 43/44 of the way there,
        // and sample 0 of the next block is the first to sit on it.
        for (int k = 0; k < kBlock; ++k)
            ASSERT_NEAR(row[k], 0.5f + c.target * k / kBlock, 1e-6) << k;
        EXPECT_NEAR(pan.GetPanOffset(5), c.target, 1e-6);

        // Next block: the ramp has arrived.
        pan.ProcessModPan();
        for (int k = 0; k < kBlock; ++k)
            ASSERT_NEAR(row[k], 0.5f + c.target, 1e-6) << k;
        EXPECT_EQ(pan.GetPanRow(4)[0], 0.5f) << "other voices untouched";
    }
}

TEST(KleoPan, RampStartsFromThePreviousTarget)
{
    KleoPan pan;
    ControlSource src;
    pan.SetAdrBufferModulation(0, &src.buffer, 0, 32);
    pan.SetVoiceState(0, KleoPan::kActive);
    src.set(1.0f);
    pan.ProcessModPan();  // target 0.5
    src.set(-std::sqrt(0.2f));
    pan.ProcessModPan();  // from 0.5 to -0.2
    const float* row = pan.GetPanRow(0);
    EXPECT_NEAR(row[0], 1.0f, 1e-6);
    EXPECT_NEAR(row[22], 0.5f + 0.5f - 0.7f * 22 / 44, 1e-6);
    EXPECT_NEAR(row[43], 0.5f + 0.5f - 0.7f * 43 / 44, 1e-6);
}

TEST(KleoPan, SlotsAreKeyedAndBounded)
{
    KleoPan pan;
    ControlSource src[7];
    for (auto& s : src)
        s.set(0.5f);

    // The same key twice takes one slot.
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[0].buffer, 2, 19), 0);
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[1].buffer, 2, 19), 0);
    EXPECT_EQ(pan.GetSlotCount(), 1);

    // Source number 0 is a real key, not a free slot.
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[2].buffer, 2, 0), 0);
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[2].buffer, 2, 0), 0);
    EXPECT_EQ(pan.GetSlotCount(), 2);

    // Keys 20 to 23 take src[3] to src[6], filling the four places left beside keys 19 and 0.
    for (long key = 20; key < 24; ++key)
        EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[key - 17].buffer, 2, key), 0);
    EXPECT_EQ(pan.GetSlotCount(), 6);
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[6].buffer, 2, 24), 1) << "a seventh is refused";
    EXPECT_EQ(pan.GetSlotCount(), 6);

    // Refusals that would otherwise crash or write out of range.
    EXPECT_EQ(pan.SetAdrBufferModulation(0, nullptr, 3, 19), 1);
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[0].buffer, -1, 19), 1);
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[0].buffer, 32, 19), 1);
    BufferAudio hollow;
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &hollow, 3, 19), 1);
    pan.LibereAdrMod(0, 40, 19);
    EXPECT_EQ(pan.GetSlotCount(), 6);

    // Detaching frees exactly that key; the freed slot is reused.
    pan.LibereAdrMod(0, 2, 0);
    pan.LibereAdrMod(0, 2, 0);  // already gone
    pan.LibereAdrMod(0, 2, 99); // never attached
    EXPECT_EQ(pan.GetSlotCount(), 5);
    // Key 24 was refused while all six slots were full and fits now. src[6] then feeds both key 23
    // and key 24, and counts once for each.
    EXPECT_EQ(pan.SetAdrBufferModulation(0, &src[6].buffer, 2, 24), 0);
    EXPECT_EQ(pan.GetSlotCount(), 6);

    // Six sources at 0.5 each: 6 x 0.25 clamps to the right edge.
    pan.SetVoiceState(2, KleoPan::kActive);
    pan.ProcessModPan();
    pan.ProcessModPan();
    EXPECT_FLOAT_EQ(pan.GetPanRow(2)[0], 1.0f);
}

TEST(KleoPan, SilentVoiceKeepsItsRowAndOffset)
{
    KleoPan pan;
    ControlSource src;
    src.set(0.5f);
    pan.SetAdrBufferModulation(0, &src.buffer, 7, 33);
    pan.SetVoiceState(7, KleoPan::kActive);
    pan.ProcessModPan();
    const std::vector<float> row(pan.GetPanRow(7), pan.GetPanRow(7) + kBlock);

    // A source at -1 would pull the offset to -0.5, so an idle voice that was still processed
    // would show a changed row.
    src.set(-1.0f);
    pan.SetVoiceState(7, KleoPan::kIdle);
    pan.ProcessModPan();
    EXPECT_EQ(std::vector<float>(pan.GetPanRow(7), pan.GetPanRow(7) + kBlock), row);
    EXPECT_FLOAT_EQ(pan.GetPanOffset(7), 0.25f);

    // Sounding again, it ramps from where it stopped.
    pan.SetVoiceState(7, KleoPan::kActive);
    pan.ProcessModPan();
    EXPECT_FLOAT_EQ(pan.GetPanRow(7)[0], 0.75f);
    EXPECT_NEAR(pan.GetPanRow(7)[43], 0.75f - 0.75f * 43 / 44, 1e-6);
}

TEST(KleoPan, NanSourceDoesNotStickInTheState)
{
    KleoPan pan;
    ControlSource src;
    pan.SetAdrBufferModulation(0, &src.buffer, 0, 19);
    pan.SetVoiceState(0, KleoPan::kActive);
    // Ramps start from the previous offset, so a NaN kept there would spoil the later blocks even
    // after the source recovers.
    src.set(std::nanf(""));
    pan.ProcessModPan();
    for (int k = 0; k < kBlock; ++k)
        ASSERT_FALSE(std::isnan(pan.GetPanRow(0)[k]));
    src.set(0.5f);
    pan.ProcessModPan();
    pan.ProcessModPan();
    EXPECT_FLOAT_EQ(pan.GetPanRow(0)[0], 0.75f);
}
} // namespace
