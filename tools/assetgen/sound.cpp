// The surf loop: shaped noise, waves that swell, break and wash out; the end
// flows into the start.
#include <algorithm>

#include "gen.h"

namespace assetgen {

namespace {

constexpr int kRate = 11025;
constexpr int kSamples = 93500;  // 187000 bytes of 16-bit mono
constexpr int kFade = 6000;      // overlap that closes the loop

// Wave envelope, periodic over the loop: three breakers of different size.
double Envelope(int i) {
  const double starts[] = {0.05, 0.38, 0.69};
  const double sizes[] = {1.0, 0.72, 0.88};
  double t = double(i % kSamples) / kSamples;
  double e = 0.18;
  for (int k = 0; k < 3; ++k) {
    for (int wrap = -1; wrap <= 0; ++wrap) {
      double dt = (t - starts[k] - wrap) * kSamples / double(kRate);  // seconds after the break
      if (dt < -0.9 || dt > 8.48) continue;
      double rise = dt < 0 ? std::pow(1 + dt / 0.9, 2.0) : 1.0;
      double fall = dt < 0 ? 1.0 : std::exp(-dt / 1.05);
      e += sizes[k] * rise * fall;
    }
  }
  return e;
}

}  // namespace

Bytes MakeSurfWav() {
  const int total = kSamples + kFade;
  Rng rng(0x5E7F);
  std::vector<double> x(static_cast<size_t>(total));
  double low = 0, band1 = 0, band2 = 0, hiss = 0, brown = 0;
  for (int i = 0; i < total; ++i) {
    double e = Envelope(i);
    double white = rng.Uniform() * 2 - 1;
    brown = 0.995 * brown + 0.05 * white;
    double aLow = 1 - std::exp(-2 * kPi * 140 / kRate);
    low += aLow * (brown - low);
    // Wash: a band that opens up when a wave breaks.
    double fc = 300 + 1500 * std::min(1.0, e);
    double a = 1 - std::exp(-2 * kPi * fc / kRate);
    band1 += a * (white - band1);
    band2 += a * (band1 - band2);
    double aH = 1 - std::exp(-2 * kPi * 3200 / kRate);
    hiss += aH * (white - hiss);
    x[size_t(i)] = 1.6 * low * (0.6 + 0.4 * e) + band2 * (0.25 + 0.9 * e) + 0.12 * (hiss - band2) * e;
  }
  std::vector<double> y(static_cast<size_t>(kSamples));
  for (int i = 0; i < kSamples; ++i) {
    if (i < kFade) {
      double w = double(i) / kFade;
      y[size_t(i)] = x[size_t(i)] * std::sin(kPi / 2 * w) + x[size_t(kSamples + i)] * std::cos(kPi / 2 * w);
    } else {
      y[size_t(i)] = x[size_t(i)];
    }
  }
  double peak = 0;
  for (double v : y) peak = std::max(peak, std::abs(v));
  double gain = peak > 0 ? 0.72 * 32767 / peak : 0;
  Bytes b;
  auto put32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
  };
  auto put16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(36 + kSamples * 2);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(kSamples * 2);
  for (double v : y) {
    long s = std::lround(v * gain);
    s = std::clamp(s, -32767L, 32767L);
    put16(uint32_t(int16_t(s)) & 0xFFFFu);
  }
  return b;
}

}  // namespace assetgen
