// Renders one benchmark patch for a fixed number of blocks after the same warm-up as the engine
// benchmark, for instruction-level profiles that a loaded machine cannot disturb:
//
//   valgrind --tool=callgrind --toggle-collect='*renderMeasured*'
//            build/release/bench/kleo_profile_patch typical 32 200
//
// Arguments: patch (typical, resonant, full), voices, blocks, then optionally "plain" (the
// modules take their plain builds), "avx2" (none wider than AVX2) and "rate=<Hz>". Prints a
// hash of the measured output's bits, so two builds can be compared for identical sound at any rate.
#include "CKleo.h"
#include "CKleoEngineCommands.h"
#include "KleoBenchmarkPatches.h"
#include "KleoKernels.h"
#include "KleoVarnVParameters.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kleo::bench::PatchKind;

[[gnu::noinline]] void renderMeasured(CKleo& engine, long blocks, float* L, float* R, float* keep)
{
    for (long b = 0; b < blocks; ++b)
    {
        engine.Synthese(L, R);
        std::memcpy(keep + 2 * b * CKleo::kBlock, L, sizeof(float) * CKleo::kBlock);
        std::memcpy(keep + (2 * b + 1) * CKleo::kBlock, R, sizeof(float) * CKleo::kBlock);
    }
}

// FNV-1a over the bit patterns.
unsigned long long hashOf(const std::vector<float>& x)
{
    unsigned long long h = 1469598103934665603ULL;
    for (float f : x)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ULL;
        }
    }
    return h;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string name = argc > 1 ? argv[1] : "typical";
    const int voices = argc > 2 ? std::atoi(argv[2]) : 32;
    const long blocks = argc > 3 ? std::atol(argv[3]) : 200;
    kleo::KernelLevel widest = kleo::KernelLevel::kAvx512;
    float rate = 44100.0f;
    for (int a = 4; a < argc; ++a)
    {
        if (std::strcmp(argv[a], "plain") == 0)
            widest = kleo::KernelLevel::kPlain;
        else if (std::strcmp(argv[a], "avx2") == 0)
            widest = kleo::KernelLevel::kAvx2;
        else if (std::strncmp(argv[a], "rate=", 5) == 0)
            rate = static_cast<float>(std::atof(argv[a] + 5));
    }
    PatchKind kind = PatchKind::kTypical;
    if (name == "resonant")
        kind = PatchKind::kResonant;
    else if (name == "full")
        kind = PatchKind::kFull;
    else if (name != "typical")
    {
        std::fprintf(stderr, "unknown patch %s (typical, resonant, full)\n", name.c_str());
        return 2;
    }

    kleo::LimitKernels(widest);
    auto engine = std::make_unique<CKleo>();
    CKleoEngineCommands commands{*engine};
    auto params = std::make_unique<KleoVarnVParameters>(KleoVarnVParameters::Links{&commands});
    ParamKleo p;
    p.count = 2;
    if (engine->Init(&p) != 0)
        return 1;
    p.sampleRate = rate;
    engine->Parametrage(&p, kEngineSampleRate);
    engine->SeedRandomSource(12345, 67890);
    params->SetAutomationCurves();
    float L[CKleo::kBlock], R[CKleo::kBlock];
    engine->Synthese(L, R);
    auto record = std::make_unique<ParamProgramme>();
    std::memset(record.get(), 0, sizeof(ParamProgramme));
    kleo::bench::makePatch(*record, kind, voices);
    params->setChunk(record.get(), static_cast<int>(sizeof(ParamProgramme)), false);
    for (int i = 0; i < voices; ++i)
    {
        p.op = kEngineNoteOn;
        p.note = kleo::bench::heldNote(i);
        p.velocity = 100;
        engine->Parametrage(&p, kEngineNote);
    }
    for (long done = 0; done < static_cast<long>(rate); done += CKleo::kBlock)
        engine->Synthese(L, R);
    std::vector<float> kept(static_cast<std::size_t>(2 * blocks * CKleo::kBlock));
    renderMeasured(*engine, blocks, L, R, kept.data());
    std::printf("%s, %d voices, %ld blocks at %g Hz: hash %016llx\n", name.c_str(), voices, blocks,
                static_cast<double>(rate), hashOf(kept));
    return 0;
}
