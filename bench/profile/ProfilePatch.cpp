// Renders one benchmark patch for a fixed number of blocks after the same warm-up as the engine
// benchmark, for instruction-level profiles that a loaded machine cannot disturb:
//
//   valgrind --tool=callgrind --toggle-collect='*renderMeasured*'
//            build/release/bench/kleo_profile_patch typical 32 200
//
// Arguments: patch (typical, resonant, full), voices, blocks; "plain" as a fourth argument
// makes the modules take their plain builds. Prints a checksum of the output.
#include "CKleo.h"
#include "CKleoEngineCommands.h"
#include "KleoBenchmarkPatches.h"
#include "KleoKernels.h"
#include "KleoVarnVParameters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
using kleo::bench::PatchKind;

[[gnu::noinline]] double renderMeasured(CKleo& engine, long blocks, float* L, float* R)
{
    double sum = 0.0;
    for (long b = 0; b < blocks; ++b)
    {
        engine.Synthese(L, R);
        sum += L[0] + R[CKleo::kBlock - 1];
    }
    return sum;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string name = argc > 1 ? argv[1] : "typical";
    const int voices = argc > 2 ? std::atoi(argv[2]) : 32;
    const long blocks = argc > 3 ? std::atol(argv[3]) : 200;
    const bool plain = argc > 4 && std::strcmp(argv[4], "plain") == 0;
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

    kleo::ForcePlainKernels(plain);
    auto engine = std::make_unique<CKleo>();
    CKleoEngineCommands commands{*engine};
    auto params = std::make_unique<KleoVarnVParameters>(KleoVarnVParameters::Links{&commands});
    ParamKleo p;
    p.count = 2;
    if (engine->Init(&p) != 0)
        return 1;
    p.sampleRate = 44100.0f;
    engine->Parametrage(&p, 2);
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
        p.op = 104;
        p.note = kleo::bench::heldNote(i);
        p.velocity = 100;
        engine->Parametrage(&p, 1);
    }
    for (long done = 0; done < 44100; done += CKleo::kBlock)
        engine->Synthese(L, R);
    std::printf("%s, %d voices, %ld blocks: checksum %.9g\n", name.c_str(), voices, blocks,
                renderMeasured(*engine, blocks, L, R));
    return 0;
}
