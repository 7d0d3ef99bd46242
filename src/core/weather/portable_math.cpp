#include "weather/portable_math.h"

#include <cmath>
#include <limits>

// frexp, ldexp and floor are exact operations and sqrt is correctly rounded
// by IEEE 754, so they are the same everywhere; nothing else from <cmath> is
// used for a value here.

namespace quilvan {

namespace {

// ln 2 and pi/2 split so that k * hi is exact for the k that occur.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kHalfPiHi = 1.57079632673412561417e+00;
constexpr double kHalfPiLo = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kSqrtHalf = 7.07106781186547524401e-01;

// Round to nearest by floor(x + 0.5): enough for argument reduction, where
// either neighbour would do as long as every platform picks the same one.
double NearestWhole(double x)
{
    return std::floor(x + 0.5);
}

// sin and cos on [-pi/4, pi/4] by their Taylor series (the terms left out are
// below 1e-20 there).
double SinReduced(double r)
{
    const double r2 = r * r;
    double sum = 0.0;
    for (int n = 12; n >= 1; --n)
        sum = 1.0 - sum * r2 / ((2.0 * n) * (2.0 * n + 1.0));
    return r * sum;
}

double CosReduced(double r)
{
    const double r2 = r * r;
    double sum = 0.0;
    for (int n = 12; n >= 1; --n)
        sum = 1.0 - sum * r2 / ((2.0 * n - 1.0) * (2.0 * n));
    return sum;
}

// x reduced to r in [-pi/4, pi/4] with x = r + q * pi/2.
double ReduceQuarter(double x, long& q)
{
    const double k = NearestWhole(x * kTwoOverPi);
    q = static_cast<long>(k);
    return (x - k * kHalfPiHi) - k * kHalfPiLo;
}

// atan on [0, 1]: three halvings, atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))),
// bring t below tan(pi/32) = 0.0985, where the series needs ten terms.
double AtanUnit(double t)
{
    for (int i = 0; i < 3; ++i)
        t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double sum = 0.0;
    for (int n = 10; n >= 0; --n)
        sum = 1.0 / (2.0 * n + 1.0) - sum * t2;
    return 8.0 * t * sum;
}

} // namespace

double PortableExp(double x)
{
    if (std::isnan(x))
        return x;
    if (x > 709.78)
        return std::numeric_limits<double>::infinity();
    if (x < -745.2)
        return 0.0;
    const double k = NearestWhole(x * kInvLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo; // |r| <= 0.35
    // Taylor series to r^17 / 17!, below 1e-22 for |r| <= 0.35.
    double sum = 1.0;
    for (int n = 17; n >= 1; --n)
        sum = 1.0 + sum * r / n;
    return std::ldexp(sum, static_cast<int>(k));
}

double PortableLog(double x)
{
    if (std::isnan(x) || x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (std::isinf(x))
        return x;
    int e = 0;
    double m = std::frexp(x, &e); // x = m * 2^e, m in [0.5, 1)
    if (m < kSqrtHalf) {
        m *= 2.0;
        --e;
    }
    // ln m = 2 atanh(s) with |s| <= 0.172: the odd series to s^27 leaves
    // less than 1e-20.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 0.0;
    for (int n = 13; n >= 0; --n)
        sum = sum * s2 + 1.0 / (2.0 * n + 1.0);
    return e * kLn2Hi + (2.0 * s * sum + e * kLn2Lo);
}

double PortableSin(double x)
{
    long q = 0;
    const double r = ReduceQuarter(x, q);
    switch (((q % 4) + 4) % 4) {
    case 0:
        return SinReduced(r);
    case 1:
        return CosReduced(r);
    case 2:
        return -SinReduced(r);
    default:
        return -CosReduced(r);
    }
}

double PortableCos(double x)
{
    long q = 0;
    const double r = ReduceQuarter(x, q);
    switch (((q % 4) + 4) % 4) {
    case 0:
        return CosReduced(r);
    case 1:
        return -SinReduced(r);
    case 2:
        return -CosReduced(r);
    default:
        return SinReduced(r);
    }
}

double PortableAcos(double x)
{
    if (std::isnan(x))
        return x;
    if (x <= -1.0)
        return kPi;
    if (x >= 1.0)
        return 0.0;
    // acos x = 2 atan(sqrt((1 - x) / (1 + x))); beyond 1 use pi/2 - atan(1/t).
    const double t = std::sqrt((1.0 - x) / (1.0 + x));
    const double half = t <= 1.0 ? AtanUnit(t) : kPi / 2.0 - AtanUnit(1.0 / t);
    return 2.0 * half;
}

} // namespace quilvan
