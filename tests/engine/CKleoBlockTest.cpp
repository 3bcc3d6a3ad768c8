/*
 * Checks how samples enter and leave the engine, which renders in blocks of 44 whatever size the
 * host asks for. An output call overwrites the requested count with the number delivered and keeps
 * what is left of a block for the next call, so callers loop until they are full. Input is queued
 * by its own call and shows up in the external input block only as later blocks are rendered.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Plays a chord on a fresh engine and renders `total` samples through host blocks of the
// given size; each host block asks the engine until it is full, as a plug-in does.
std::vector<float> render(long hostBlock, long total, std::vector<float>* right = nullptr)
{
    EngineFixture f;
    f.soundingPatch();
    f.setMode(3);
    for (long n : {48, 55, 60, 64})
        f.noteOn(n, 90);
    std::vector<float> L(total), R(total);
    long done = 0;
    while (done < total)
    {
        const long want = std::min(hostBlock, total - done);
        long filled = 0;
        while (filled < want)
        {
            // The count goes in as the number still wanted and comes out as the number delivered,
            // which may be smaller. The loop goes by that count alone and ignores the second flag.
            long count = want - filled, more = 0;
            f.engine->SortieEchantillons(&L[done + filled], &R[done + filled], &count, &more);
            filled += count;
        }
        done += want;
    }
    if (right)
        *right = R;
    return L;
}
} // namespace

TEST(CKleoBlocks, AnyHostBlockSizeRendersTheSameSamples)
{
    const long total = 8192;
    std::vector<float> refR;
    const auto ref = render(CKleo::kBlock, total, &refR);
    float loudest = 0.0f;
    for (float x : ref)
        loudest = std::max(loudest, std::fabs(x));
    ASSERT_GT(loudest, 0.1f) << "the chord must sound, or the comparison proves nothing";
    // 43 and 45 lie on either side of the block length, so the leftover shifts by one sample with
    // each host block. 512 is 11 blocks and 28 samples, 4096 is 93 blocks and 4.
    for (long size : {1L, 43L, 45L, 512L, 4096L})
    {
        SCOPED_TRACE(size);
        std::vector<float> R;
        const auto L = render(size, total, &R);
        for (long i = 0; i < total; ++i)
        {
            ASSERT_EQ(L[i], ref[i]) << "sample " << i;
            ASSERT_EQ(R[i], refR[i]) << "sample " << i;
        }
    }
}

TEST(CKleoBlocks, HandOutRendersAtMostOneBlockPerCall)
{
    EngineFixture f;
    float L[200], R[200];
    long count = 10, more = 0;
    f.engine->SortieEchantillons(L, R, &count, &more);  // renders a block, keeps 34
    EXPECT_EQ(count, 10);
    EXPECT_EQ(more, 1);
    count = 100;
    f.engine->SortieEchantillons(L, R, &count, &more);  // 34 held: one more block, 78 out
    // The 22 samples still missing are the caller's business: it sees the smaller count and asks
    // again, as render does.
    EXPECT_EQ(count, 78);
    EXPECT_EQ(more, 0);
}

TEST(CKleoBlocks, ExternalInputIsDelayedByTwoBlocksAndAveraged)
{
    EngineFixture f;
    std::vector<float> seen;
    for (int b = 0; b < 5; ++b)
    {
        // With left at 1 + b and right at 0, input block b averages to (1 + b) / 2. Block 0 thus
        // gives 0.5, first seen in the third render.
        std::vector<float> inL(CKleo::kBlock, 1.0f + b), inR(CKleo::kBlock, 0.0f);
        f.engine->EntreeEchantillons(inL.data(), inR.data(), CKleo::kBlock);
        f.block();
        seen.push_back(f.engine->GetExternalInputBlock()[CKleo::kBlock - 1]);
    }
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f, 1.5f}));

    // A null right channel copies the left one unchanged.
    std::vector<float> mono(CKleo::kBlock, 0.3f);
    // Eight rounds are enough to push the stereo blocks still queued out of the two-block delay.
    for (int b = 0; b < 8; ++b)
    {
        f.engine->EntreeEchantillons(mono.data(), nullptr, CKleo::kBlock);
        f.block();
    }
    EXPECT_FLOAT_EQ(f.engine->GetExternalInputBlock()[0], 0.3f);
}

TEST(CKleoBlocks, ExternalInputRepeatsItsLastBlockWhenStarved)
{
    EngineFixture f;
    std::vector<float> in(CKleo::kBlock * 4, 0.25f);
    f.engine->EntreeEchantillons(in.data(), nullptr, static_cast<long>(in.size()));
    f.blocks(6);  // 2 silent + 4 of input consumed
    f.blocks(3);  // nothing new arrived
    EXPECT_FLOAT_EQ(f.engine->GetExternalInputBlock()[0], 0.25f);
}

TEST(CKleoBlocks, TestToneIsASineOfPeakQuarter)
{
    EngineFixture f;
    f.p.op = 1;
    f.command(kEngineTestTone);
    std::vector<float> L(4410);
    for (size_t i = 0; i < L.size(); i += CKleo::kBlock)
    {
        // 4410 is 100 blocks and 10 samples, so the last request is for 10. No request exceeds a
        // block, so one call fills it.
        long count = std::min<long>(CKleo::kBlock, L.size() - i), more = 0;
        float R[CKleo::kBlock];
        f.engine->SortieEchantillons(&L[i], R, &count, &more);
    }
    float peak = 0;
    int crossings = 0;
    for (size_t i = 1; i < L.size(); ++i)
    {
        peak = std::max(peak, std::fabs(L[i]));
        // Only upward crossings count, one per period: 440 Hz for 0.1 s gives 44, with one to
        // spare for the phase at the ends.
        crossings += L[i - 1] < 0 && L[i] >= 0;
    }
    EXPECT_NEAR(peak, 0.25f, 0.002f);
    EXPECT_NEAR(crossings, 44, 1) << "440 Hz over 0.1 s";
}
