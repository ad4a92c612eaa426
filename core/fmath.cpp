#include "core/fmath.h"

#include <cmath>

namespace core {
namespace {

// pi/2 split into parts whose products with a quadrant count stay exact.
constexpr double kPio2Hi = 1.5707963267341256;
constexpr double kPio2Mid = 6.077100506303966e-11;
constexpr double kPio2Lo = 2.0222662487959506e-21;
constexpr double kTwoOverPi = 0.6366197723675814;

// Taylor series on |r| <= pi/4: the first omitted term is below 1e-19.
double SinKernel(double r) {
  double r2 = r * r;
  double p = 1.0 / 355687428096000.0;              // 1/17!
  p = p * r2 - 1.0 / 1307674368000.0;              // 1/15!
  p = p * r2 + 1.0 / 6227020800.0;                 // 1/13!
  p = p * r2 - 1.0 / 39916800.0;                   // 1/11!
  p = p * r2 + 1.0 / 362880.0;                     // 1/9!
  p = p * r2 - 1.0 / 5040.0;                       // 1/7!
  p = p * r2 + 1.0 / 120.0;                        // 1/5!
  p = p * r2 - 1.0 / 6.0;                          // 1/3!
  return r + r * r2 * p;
}

double CosKernel(double r) {
  double r2 = r * r;
  double p = 1.0 / 6402373705728000.0;             // 1/18!
  p = p * r2 - 1.0 / 20922789888000.0;             // 1/16!
  p = p * r2 + 1.0 / 87178291200.0;                // 1/14!
  p = p * r2 - 1.0 / 479001600.0;                  // 1/12!
  p = p * r2 + 1.0 / 3628800.0;                    // 1/10!
  p = p * r2 - 1.0 / 40320.0;                      // 1/8!
  p = p * r2 + 1.0 / 720.0;                        // 1/6!
  p = p * r2 - 1.0 / 24.0;                         // 1/4!
  p = p * r2 + 0.5;
  return 1.0 - r2 * p;
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more far from 0); returns k mod 4.
int Reduce(double x, double* r) {
  double k = std::nearbyint(x * kTwoOverPi);
  *r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
  return static_cast<int>(static_cast<long long>(std::fmod(k, 4.0)) & 3);
}

}  // namespace

double SinD(double x) {
  if (!std::isfinite(x)) return x - x;  // NaN for inf and NaN
  // Beyond this the scene has no business; the reduction would lose bits.
  if (std::fabs(x) > 1e9) return std::sin(x);
  double r;
  switch (Reduce(x, &r)) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
  }
}

double CosD(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) > 1e9) return std::cos(x);
  double r;
  switch (Reduce(x, &r)) {
    case 0: return CosKernel(r);
    case 1: return -SinKernel(r);
    case 2: return -CosKernel(r);
    default: return SinKernel(r);
  }
}

double TanD(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) > 1e9) return std::tan(x);
  double r;
  int q = Reduce(x, &r);
  double s = SinKernel(r), c = CosKernel(r);
  return (q & 1) ? -c / s : s / c;
}

}  // namespace core
