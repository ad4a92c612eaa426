// Whole asset generation (runs in every build), and its heaviest parts.
#include <benchmark/benchmark.h>

#include "assetgen.h"
#include "gen.h"

namespace {

void BM_GenerateAllAssets(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(assetgen::GenerateAllAssets());
}
BENCHMARK(BM_GenerateAllAssets)->Unit(benchmark::kMillisecond);

void BM_Asset(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(assetgen::GenerateAsset(int(state.range(0))));
}
BENCHMARK(BM_Asset)->Arg(102)->Arg(141)->Arg(143)->Arg(146)->Arg(151)->Arg(158)->Arg(162)->Arg(169)->Unit(
    benchmark::kMillisecond);

}  // namespace
