// The vectors the batched model takes on this processor: Highway's choice
// among the targets its kernels are compiled for.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batched/soil_batch.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "batched/soil_batch.h"

#include <cstdint>

#include "batched/vector_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quilvan::batched::HWY_NAMESPACE {

int TargetLanes()
{
    return static_cast<int>(hn::Lanes(D()));
}

int64_t Target()
{
    return HWY_TARGET;
}

} // namespace quilvan::batched::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quilvan::batched {

HWY_EXPORT(TargetLanes);
HWY_EXPORT(Target);

int BatchLanes()
{
    return HWY_DYNAMIC_DISPATCH(TargetLanes)();
}

std::string_view BatchTargetName()
{
    return hwy::TargetName(HWY_DYNAMIC_DISPATCH(Target)());
}

} // namespace quilvan::batched
#endif
