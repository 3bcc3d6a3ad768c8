/*
 * Takes the lower of two levels, what the processor reports and a process-wide limit that starts
 * at the widest, so the limit can narrow the choice but never widen it.
 */
#include "KleoKernels.h"

#include <algorithm>
#include <atomic>

namespace kleo
{
namespace
{
std::atomic<int> g_limit{static_cast<int>(KernelLevel::kAvx512)};

KernelLevel detect()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("avx512f"))
        return KernelLevel::kAvx512;
    if (__builtin_cpu_supports("avx2"))
        return KernelLevel::kAvx2;
#endif
    return KernelLevel::kPlain;
}
} // namespace

KernelLevel ProcessorKernels()
{
    static const KernelLevel level = detect();
    return level;
}

KernelLevel WidestKernels()
{
    // Relies on the enumerators rising with width: an AVX2 processor (1) under the limit kAvx512
    // (2) gives 1.
    return static_cast<KernelLevel>(
        std::min(static_cast<int>(ProcessorKernels()), g_limit.load(std::memory_order_relaxed)));
}

bool UseWideKernels()
{
    return WidestKernels() != KernelLevel::kPlain;
}

void LimitKernels(KernelLevel widest)
{
    g_limit.store(static_cast<int>(widest), std::memory_order_relaxed);
}

void ForcePlainKernels(bool plain)
{
    LimitKernels(plain ? KernelLevel::kPlain : KernelLevel::kAvx512);
}
} // namespace kleo
