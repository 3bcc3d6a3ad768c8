#include "KleoKernels.h"

#include <atomic>

namespace kleo
{
namespace
{
std::atomic<bool> g_forcePlain{false};

bool processorHasAvx2()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}
} // namespace

bool UseWideKernels()
{
    return !g_forcePlain.load(std::memory_order_relaxed) && processorHasAvx2();
}

void ForcePlainKernels(bool plain)
{
    g_forcePlain.store(plain, std::memory_order_relaxed);
}
} // namespace kleo
