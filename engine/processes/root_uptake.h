#pragma once

// Roots in every layer: the share of each layer in the roots and the split of the day's transpiration between
// them. Units: depths in cm, beta per cm, uptake in cm d-1. After Gale and Grigal (1987) and Jackson et al.
// (1996); the engine model's section 6.2.

#include <array>
#include <span>
#include <vector>

namespace quilvan {

inline constexpr std::size_t kMaxRootLayers = 5;

// The fraction of the roots above depth z is 1 - beta^z; the weight of a
// layer is the fraction between its top and its bottom, taken over the
// profile so that the weights sum to 1. thickness holds d_1..d_n (n >= 1,
// each > 0) and beta lies in (0, 1).
std::vector<double> GaleGrigalRootWeights(std::span<const double> thickness, double beta);

// The day's demand split between the layers by weight and stress
// (U_i = demand w_i beta_i / B with B = sum w_i beta_i), each capped at the
// water the layer can give; what the capped layers could not give moves once
// to the others in proportion to the water they have left, and what is still
// left over is dropped. All spans hold one value per layer; with B = 0
// nothing is taken.
std::array<double, kMaxRootLayers> SplitRootUptake(double demand, std::span<const double> weight,
                                                   std::span<const double> stress,
                                                   std::span<const double> available);

} // namespace quilvan
