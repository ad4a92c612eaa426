// Decode and mip chain of a 512x512 progressive JPEG, the shark skin's size
// and kind: what building a scene spends on its largest pictures.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "assets/image.h"
#include "assets/mip_chain.h"
#include "tests/assets/fixtures.h"

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Smooth value noise on a lattice of `cell` pixels, in 0..1.
double ValueNoise(uint32_t x, uint32_t y, uint32_t cell, uint32_t seed) {
  uint32_t cx = x / cell, cy = y / cell;
  double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
  auto at = [&](uint32_t i, uint32_t j) { return (Hash(cx + i, cy + j, seed) & 0xFFFF) / 65535.0; };
  double top = at(0, 0) + (at(1, 0) - at(0, 0)) * fx, bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
  return top + (bottom - top) * fy;
}

// A picture like the generated skins: mottling over four octaves, a
// gradient, and a fine grain of a few levels in every pixel.
fixtures::Pixels SkinLike(uint32_t edge) {
  fixtures::Pixels p{edge, edge, fixtures::Bytes(size_t(edge) * edge * 4)};
  for (uint32_t y = 0; y < edge; ++y)
    for (uint32_t x = 0; x < edge; ++x) {
      double m = 0.5 * ValueNoise(x, y, 64, 1) + 0.25 * ValueNoise(x, y, 16, 2) +
                 0.15 * ValueNoise(x, y, 8, 3) + 0.1 * ValueNoise(x, y, 3, 4);
      double v = double(y) / edge;
      int grain = int(Hash(x, y, 5) % 13) - 6;
      uint8_t* px = &p.bgra[(size_t(y) * edge + x) * 4];
      px[0] = uint8_t(std::clamp(int(90 + 110 * v + 60 * m) + grain, 0, 255));
      px[1] = uint8_t(std::clamp(int(80 + 100 * v + 50 * m) + grain, 0, 255));
      px[2] = uint8_t(std::clamp(int(60 + 120 * v + 40 * m) + grain, 0, 255));
      px[3] = 255;
    }
  return p;
}

// Quality 90, progressive, as the texture assets are made.
const fixtures::Bytes& ProgressiveJpeg() {
  static const fixtures::Bytes bytes = fixtures::EncodeJpeg(SkinLike(512), true, 90);
  return bytes;
}

// Every pixel independent noise: the worst case for the entropy decoder.
const fixtures::Bytes& NoiseJpeg() {
  static const fixtures::Bytes bytes =
      fixtures::EncodeJpeg(fixtures::Textured(512, 512, 20261), true, 90);
  return bytes;
}

void BM_DecodeProgressiveJpegWithMipChain(benchmark::State& state) {
  const fixtures::Bytes& jpeg = ProgressiveJpeg();
  for (auto _ : state) {
    assets::Image image;
    if (FAILED(assets::DecodeJpeg(jpeg.data(), jpeg.size(), &image))) {
      state.SkipWithError("decode failed");
      break;
    }
    auto chain = assets::BuildMipChain(std::move(image), assets::FullMipLevelCount(512, 512));
    benchmark::DoNotOptimize(chain.back().data.data());
  }
  state.counters["jpeg_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_DecodeProgressiveJpegWithMipChain)->Unit(benchmark::kMillisecond);

void BM_DecodeProgressiveJpeg(benchmark::State& state) {
  const fixtures::Bytes& jpeg = ProgressiveJpeg();
  for (auto _ : state) {
    assets::Image image;
    benchmark::DoNotOptimize(assets::DecodeJpeg(jpeg.data(), jpeg.size(), &image));
  }
}
BENCHMARK(BM_DecodeProgressiveJpeg)->Unit(benchmark::kMillisecond);

void BM_DecodeNoiseJpegWithMipChain(benchmark::State& state) {
  const fixtures::Bytes& jpeg = NoiseJpeg();
  for (auto _ : state) {
    assets::Image image;
    assets::DecodeJpeg(jpeg.data(), jpeg.size(), &image);
    auto chain = assets::BuildMipChain(std::move(image), 10);
    benchmark::DoNotOptimize(chain.back().data.data());
  }
  state.counters["jpeg_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_DecodeNoiseJpegWithMipChain)->Unit(benchmark::kMillisecond);

void BM_MipChain512(benchmark::State& state) {
  assets::Image top;
  assets::AllocateImage(512, 512, gfx::Format::X8R8G8B8, &top);
  for (auto _ : state) {
    auto chain = assets::BuildMipChain(top, 10);
    benchmark::DoNotOptimize(chain.back().data.data());
  }
}
BENCHMARK(BM_MipChain512)->Unit(benchmark::kMillisecond);

}  // namespace
