#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan::batched {

// The widest vectors the batched model may use. Scalar is no batching at
// all (every run on the scalar model); Sse2 is 128-bit vectors, two runs a
// batch.
enum class Isa { Scalar, Sse2, Avx2, Avx512 };

// Caps the vectors of the batches that follow (by default the processor's
// widest). Set it before batches run, not while they do.
void CapIsa(Isa widest);
Isa IsaCap();

// QUILVAN_ISA's value ("scalar", "sse2", "avx2" or "avx512", any case), or
// none when it is unset or empty; another value is refused naming it.
std::expected<std::optional<Isa>, std::string> IsaFromEnvironment();
std::expected<Isa, std::string> ParseIsa(std::string_view text);

} // namespace quilvan::batched
