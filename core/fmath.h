// Sine, cosine and tangent computed by our own code, so that the Windows
// and Linux builds draw identical pictures: the C libraries of the two
// builds round their last bit differently. Accurate to about one unit in
// the last place of a double.
#pragma once

namespace core {

double SinD(double x);
double CosD(double x);
double TanD(double x);

// The single-precision forms, Sin, Cos and Tan, are in core/math.h.

}  // namespace core
