// Static builds only (QUILVAN_STATIC): Debian ships the part of Highway that
// chooses the vector target as a shared library alone, which a static
// program cannot link. These are the three of its functions the batched
// model calls, making the same choice from the processor's features: SSE4
// with CLMUL and AES, AVX2 with x86-64-v3 (BMI1/2, F16C, FMA, LZCNT, MOVBE),
// AVX-512 with x86-64-v4 (F, BW, CD, DQ, VL); the compiler's runtime checks
// that the system saves the vector registers.

#include <hwy/targets.h>

#include <atomic>

namespace hwy {

namespace {

std::atomic<int64_t> g_disabled{0};

int64_t DetectedTargets()
{
    int64_t targets = HWY_ENABLED_BASELINE;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v2") && __builtin_cpu_supports("pclmul") &&
        __builtin_cpu_supports("aes")) {
        targets |= HWY_SSSE3 | HWY_SSE4;
        if (__builtin_cpu_supports("x86-64-v3")) {
            targets |= HWY_AVX2;
            if (__builtin_cpu_supports("x86-64-v4"))
                targets |= HWY_AVX3;
        }
    }
    return targets;
}

} // namespace

int64_t SupportedTargets()
{
    static const int64_t detected = DetectedTargets();
    const int64_t targets = detected & ~g_disabled.load();
    return targets == 0 ? HWY_STATIC_TARGET : targets;
}

void DisableTargets(int64_t disabledTargets)
{
    // As Highway's: the targets the program is compiled for cannot be turned off.
    g_disabled = disabledTargets & ~HWY_ENABLED_BASELINE;
    GetChosenTarget().DeInit();
}

ChosenTarget& GetChosenTarget()
{
    static ChosenTarget chosen;
    return chosen;
}

} // namespace hwy
