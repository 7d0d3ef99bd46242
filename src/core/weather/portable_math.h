#pragma once

namespace quilvan {

// Elementary functions built from +, -, *, / and sqrt only. The platform's
// libm may round the last bit differently from one system to the next, and
// the weather generator promises the same bytes for the same seed on every
// system; IEEE arithmetic on doubles is the one thing every platform agrees
// on. The weather files are compiled without floating-point contraction so
// that no compiler fuses a multiply and an add behind our back.
//
// Accuracy is a few units in the last place, far finer than the two decimals
// the weather is written with; exactness is not the aim, agreement is.

// e^x; 0 below -745, infinity above 709.78.
double PortableExp(double x);

// Natural logarithm for x > 0; minus infinity at 0, NaN below.
double PortableLog(double x);

// Sine and cosine, for |x| up to about 1e6 (the argument is reduced by
// multiples of pi/2 with a two-part constant).
double PortableSin(double x);
double PortableCos(double x);

// Arc cosine for x in [-1, 1] (clamped), in [0, pi].
double PortableAcos(double x);

inline constexpr double kPi = 3.141592653589793;

} // namespace quilvan
