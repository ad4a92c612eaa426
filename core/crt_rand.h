// The Microsoft C run-time generator, on both builds, so that every build
// draws the same numbers from the same seed.
#pragma once
#include <cstdint>

namespace core {

constexpr int kRandMax = 0x7FFF;

void CrtSrand(uint32_t seed);
int CrtRand();                 // (state >> 16) & 0x7FFF after one step
uint32_t CrtRandState();       // for tests and the snapshot tool
void CrtSetRandState(uint32_t state);

}  // namespace core
