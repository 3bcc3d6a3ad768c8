#pragma once

// Which build of the engine's inner loops a module takes when it is initialised: the widest
// one this processor runs, or a narrower one down to the plain build that every x86-64 (or
// other) processor runs. The choice is made once per module, at Init, never while rendering;
// every build computes the same values to the bit, so the choice changes speed only.
namespace kleo
{
enum class KernelLevel
{
    kPlain = 0,
    kAvx2 = 1,
    kAvx512 = 2,
};

// The widest build the modules initialised from now on take: what the processor runs, within
// the limit a test may have set.
KernelLevel WidestKernels();
// True when that is wider than the plain build.
bool UseWideKernels();
// What this processor runs, whatever the limit.
KernelLevel ProcessorKernels();

// Test seam (process-wide): modules initialised from now on take no build wider than this.
void LimitKernels(KernelLevel widest);
// The same seam for the common cases: the plain build only (true), or no limit (false).
void ForcePlainKernels(bool plain);
} // namespace kleo
