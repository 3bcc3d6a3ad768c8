#pragma once

// Which build of the engine's inner loops a module takes when it is initialised: the widest
// one this processor runs, or the plain one that every x86-64 (or other) processor runs. The
// choice is made once per module, at Init, never while rendering; the wide builds compute the
// same values to the bit, so the choice changes speed only.
namespace kleo
{
// True when the modules initialised from now on may take their AVX2 builds.
bool UseWideKernels();

// Test seam: makes every module initialised from now on take its plain build (process-wide).
void ForcePlainKernels(bool plain);
} // namespace kleo
