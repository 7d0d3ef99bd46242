#include "batched/isa.h"

#include "batched/soil_batch.h"

#include <hwy/targets.h>

#include <atomic>
#include <cctype>
#include <cstdlib>

namespace quilvan::batched {

namespace {

std::atomic<Isa> g_cap{Isa::Avx512};

} // namespace

void CapIsa(Isa widest)
{
    std::int64_t disabled = 0;
    if (widest < Isa::Avx512)
        disabled |= HWY_AVX3 | HWY_AVX3_DL;
    if (widest < Isa::Avx2)
        disabled |= HWY_AVX2;
    if (widest < Isa::Sse2)
        disabled |= HWY_SSE4 | HWY_SSSE3;
    hwy::DisableTargets(disabled);
    g_cap = widest;
    // The choice is made now, before threads dispatch: made on a first call
    // from several threads at once, one could see the processor's widest
    // vectors for a moment, the cap not yet applied.
    BatchLanes();
}

Isa IsaCap()
{
    return g_cap;
}

std::expected<Isa, std::string> ParseIsa(std::string_view text)
{
    std::string lower;
    for (const char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "scalar")
        return Isa::Scalar;
    if (lower == "sse2")
        return Isa::Sse2;
    if (lower == "avx2")
        return Isa::Avx2;
    if (lower == "avx512")
        return Isa::Avx512;
    return std::unexpected("QUILVAN_ISA \"" + std::string(text) + "\": must be scalar, sse2, avx2 or avx512");
}

std::expected<std::optional<Isa>, std::string> IsaFromEnvironment()
{
    const char* value = std::getenv("QUILVAN_ISA");
    if (!value || !*value)
        return std::optional<Isa>();
    auto isa = ParseIsa(value);
    if (!isa)
        return std::unexpected(isa.error());
    return std::optional<Isa>(*isa);
}

} // namespace quilvan::batched
