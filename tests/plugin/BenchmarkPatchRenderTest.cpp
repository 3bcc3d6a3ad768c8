// The benchmark patches rendered for a few seconds, with attacks, releases and new notes,
// must give exactly the output they gave when their reference was taken: work on the engine's
// speed cannot change its sound unnoticed. Each patch is rendered twice, once with the wide
// (vector) builds of the inner loops the processor offers and once with the plain builds.
#include "CKleo.h"
#include "CKleoEngineCommands.h"
#include "KleoBenchmarkPatches.h"
#include "KleoKernels.h"
#include "KleoVarnVParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

namespace
{
using kleo::bench::BenchmarkPatch;
using kleo::bench::kBenchmarkPatches;

constexpr double kRate = 44100.0;
constexpr int kSeconds = 2;

// FNV-1a over the bit patterns of the samples.
struct Hash
{
    std::uint64_t h = 1469598103934665603ULL;
    void add(const float* x, long n)
    {
        for (long i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy(&bits, &x[i], sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ULL;
            }
        }
    }
};

// Renders the patch through the parameter layer and a bare engine: every note on at once, the
// odd ones released after half a second and struck again after one, all released at 1.5 s.
struct Rendered
{
    std::uint64_t hash;
    float peak;  // of both channels
};

Rendered render(const BenchmarkPatch& patch, bool plain)
{
    kleo::ForcePlainKernels(plain);
    auto engine = std::make_unique<CKleo>();
    CKleoEngineCommands commands{*engine};
    auto params = std::make_unique<KleoVarnVParameters>(KleoVarnVParameters::Links{&commands});
    ParamKleo p;
    p.count = 2;
    EXPECT_EQ(engine->Init(&p), 0);
    kleo::ForcePlainKernels(false);
    engine->SeedRandomSource(12345, 67890);  // the sample-and-hold values, seeded by the clock otherwise
    p.sampleRate = static_cast<float>(kRate);
    engine->Parametrage(&p, kEngineSampleRate);
    params->SetAutomationCurves();

    float L[CKleo::kBlock], R[CKleo::kBlock];
    engine->Synthese(L, R);  // this thread renders: every later command applies at once
    auto record = std::make_unique<ParamProgramme>();
    std::memset(record.get(), 0, sizeof(ParamProgramme));
    kleo::bench::makePatch(*record, patch.kind, patch.voices);
    params->setChunk(record.get(), static_cast<int>(sizeof(ParamProgramme)), false);

    auto notes = [&](bool on, bool oddOnly) {
        for (int i = 0; i < patch.voices; ++i)
        {
            if (oddOnly && i % 2 == 0)
                continue;
            p.op = on ? kEngineNoteOn : kEngineNoteOff;
            p.note = kleo::bench::heldNote(i);
            p.velocity = on ? 100 : 0;
            engine->Parametrage(&p, kEngineNote);
        }
    };
    const long blocks = static_cast<long>(kSeconds * kRate) / CKleo::kBlock;
    const long half = static_cast<long>(kRate) / CKleo::kBlock / 2;
    Hash hash;
    float peak = 0.0f;
    for (long b = 0; b < blocks; ++b)
    {
        if (b == 0)
            notes(true, false);
        else if (b == half)
            notes(false, true);
        else if (b == 2 * half)
            notes(true, true);
        else if (b == 3 * half)
            notes(false, false);
        engine->Synthese(L, R);
        hash.add(L, CKleo::kBlock);
        hash.add(R, CKleo::kBlock);
        for (long i = 0; i < CKleo::kBlock; ++i)
            peak = std::max({peak, std::fabs(L[i]), std::fabs(R[i])});
    }
    return {hash.h, peak};
}

struct Reference
{
    const char* name;
    std::uint64_t hash;
};

// Taken from the engine as it was before its speed work; a change that is meant to change the
// sound replaces them (the failure message prints the new value). Last replaced when the amplifier
// took the patch's level at once, no voice sounding yet, instead of approaching it from 1 over the
// first notes' 20 ms.
constexpr Reference kReferences[] = {
    {"typical", 0x7e7bee3333fdcc50ULL},
    {"resonant", 0xedc4f0ed288dc536ULL},
    {"full", 0x1e1dcf6baa1edc0dULL},
    {"one_voice", 0x0a51af1160cb98feULL},
};
} // namespace

class BenchmarkPatchRender : public ::testing::TestWithParam<std::tuple<std::size_t, bool>>
{
};

TEST_P(BenchmarkPatchRender, OutputMatchesItsReference)
{
    static_assert(std::size(kReferences) == std::size(kBenchmarkPatches));
    const auto [k, plain] = GetParam();
    const BenchmarkPatch& patch = kBenchmarkPatches[k];
    ASSERT_STREQ(kReferences[k].name, patch.name);
    const Rendered out = render(patch, plain);
    // A reference of silence, or of a runaway, would prove nothing.
    EXPECT_GT(out.peak, 0.05f);
    EXPECT_LT(out.peak, 4.0f);
    const std::uint64_t h = out.hash;
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 "ULL", h);
    EXPECT_EQ(h, kReferences[k].hash) << "rendered " << text;
}

INSTANTIATE_TEST_SUITE_P(EveryPatchAndKernelBuild, BenchmarkPatchRender,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kBenchmarkPatches)),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(kBenchmarkPatches[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "_plain" : "_widest");
                         });
