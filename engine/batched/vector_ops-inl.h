// The operations the batched model's kernels share, in the vectors of the
// target being compiled (included once per target, as Highway's -inl
// headers are). Each gives, lane by lane, the bits of the scalar
// operation it is named after.

#if defined(QUILVAN_BATCHED_VECTOR_OPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUILVAN_BATCHED_VECTOR_OPS_INL_H_
#undef QUILVAN_BATCHED_VECTOR_OPS_INL_H_
#else
#define QUILVAN_BATCHED_VECTOR_OPS_INL_H_
#endif

#include <hwy/highway.h>

#include "batched/soil_batch.h"

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace quilvan::batched::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// The x86 instructions' min and max: the second operand where the
// comparison fails (a NaN), which std::min(a, b) is as min(b, a). Written
// out where the target has no such instruction.
HWY_INLINE V X86Min(V a, V b)
{
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    return hn::IfThenElse(hn::Lt(a, b), a, b);
#else
    return hn::Min(a, b);
#endif
}
HWY_INLINE V X86Max(V a, V b)
{
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    return hn::IfThenElse(hn::Gt(a, b), a, b);
#else
    return hn::Max(a, b);
#endif
}
// std::min and std::max, NaNs and signed zeros included.
HWY_INLINE V StdMin(V a, V b)
{
    return X86Min(b, a);
}
HWY_INLINE V StdMax(V a, V b)
{
    return X86Max(b, a);
}
// std::clamp(v, low, high): low if v < low, else high if high < v, else v.
HWY_INLINE V StdClamp(V v, V low, V high)
{
    return hn::IfThenElse(hn::Lt(v, low), low, hn::IfThenElse(hn::Lt(high, v), high, v));
}

HWY_INLINE V Load(const Lanes& lanes)
{
    return hn::Load(D(), lanes.data());
}

HWY_INLINE V Splat(double value)
{
    return hn::Set(D(), value);
}

// The lanes of a mask, one bit each, lowest first.
HWY_INLINE unsigned Bits(M mask)
{
    uint8_t bits[8] = {};
    hn::StoreMaskBits(D(), mask, bits);
    return bits[0];
}

// The mask of lanes whose bits are set, lowest first.
HWY_INLINE M MaskOf(unsigned bits)
{
    const uint8_t bytes[8] = {static_cast<uint8_t>(bits)};
    return hn::LoadMaskBits(D(), bytes);
}

} // namespace quilvan::batched::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
